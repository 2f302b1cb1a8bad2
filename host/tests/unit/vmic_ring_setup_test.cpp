/*
 * Checks how a shared ring's header, capacity and positions are tested for faults and put back.
 * The fault check names what is wrong or returns nullopt, and the set-up then writes the values
 * the caller expects. Positions survive the set-up as long as both are within reach.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/vmic/vmic_ring_setup.h"
#include "tests/fakes/fake_shared_sections.h"

using namespace vemora;

TEST(VmicRingSetup, AnythingAnotherProcessWroteOverIsFoundAndPutBack) {
  struct Case {
    const char* what;
    // The view is passed by value, yet its stores reach the section's own memory. std::function is
    // needed because two of the lambdas capture far.
    std::function<void(VmicRingView)> spoil;
    std::string fault;
    std::uint64_t read_pos, write_pos;  // after the set-up
  };
  // The first position past the limit. One such position resets both: with the reader out of
  // reach, the writer's 900 goes back to 0 as well.
  const std::uint64_t far = k_vmic_max_position + 1;
  // Capacity is compared with the expected value and not with a range, so 48000 is a fault here.
  // Several faults are joined in one text, the header first.
  const Case cases[] = {
      {"header cleared", [](VmicRingView r) { r.store_header(0); }, "header 0", 500, 900},
      {"header and capacity cleared",
       [](VmicRingView r) {
         r.store_header(0);
         r.store_capacity(0);
       },
       "header 0, capacity 0", 500, 900},
      {"another capacity in range", [](VmicRingView r) { r.store_capacity(48000); }, "capacity 48000", 500, 900},
      {"a capacity past the view", [](VmicRingView r) { r.store_capacity(VMIC_RING_SLOTS + 1); }, "capacity 96001", 500,
       900},
      {"a header of someone else's", [](VmicRingView r) { r.store_header(7); }, "header 7", 500, 900},
      // Positions no writer can have reached start again from 0; reachable ones are kept.
      {"read position out of reach", [&](VmicRingView r) { r.store_read_pos(far); },
       "read position " + std::to_string(far), 0, 0},
      {"write position out of reach", [&](VmicRingView r) { r.store_write_pos(far); },
       "write position " + std::to_string(far), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSharedSections section;
    section.set_up(VMIC_RING_SLOTS, 500, 900);
    // Shows that the ring had no fault before spoil, so the one found next comes from it.
    EXPECT_EQ(vmic_ring_setup_fault(section.ring(), VMIC_RING_SLOTS, k_vmic_ring_ready), std::nullopt);
    c.spoil(section.ring());
    EXPECT_EQ(vmic_ring_setup_fault(section.ring(), VMIC_RING_SLOTS, k_vmic_ring_ready), c.fault);
    set_up_vmic_ring(section.ring(), VMIC_RING_SLOTS, k_vmic_ring_ready);
    EXPECT_EQ(vmic_ring_setup_fault(section.ring(), VMIC_RING_SLOTS, k_vmic_ring_ready), std::nullopt);
    EXPECT_EQ(section.ring().header(), k_vmic_ring_ready);
    EXPECT_EQ(section.ring().capacity(), VMIC_RING_SLOTS);
    EXPECT_EQ(section.ring().read_pos(), c.read_pos);
    EXPECT_EQ(section.ring().write_pos(), c.write_pos);
  }
}

// The expected header is the caller's choice: the same ring passes when 0 is expected and fails
// when k_vmic_ring_ready is.
TEST(VmicRingSetup, ARingNotYetReadyIsJudgedByTheHeaderItsDriverLeftThere) {
  FakeSharedSections section;
  set_up_vmic_ring(section.ring(), 4800, 0);
  EXPECT_EQ(section.ring().header(), 0u);
  EXPECT_EQ(section.ring().capacity(), 4800u);
  EXPECT_EQ(vmic_ring_setup_fault(section.ring(), 4800, 0), std::nullopt);
  EXPECT_EQ(vmic_ring_setup_fault(section.ring(), 4800, k_vmic_ring_ready), "header 0");
}
