#include <gtest/gtest.h>

#include <vector>

#include "core/vmic/vmic_ring_playback.h"
#include "tests/fakes/fake_shared_sections.h"

using namespace vemora;

TEST(VmicRingPlayback, PlaysWhatWasWrittenThenSilenceAndAlwaysAdvances) {
  FakeSharedSections section;
  section.set_up(8, 6, 9);  // positions 6, 7, 8 written; 8 wraps to slot 0
  section.ring().store_slot(6, 0.1f);
  section.ring().store_slot(7, 0.2f);
  section.ring().store_slot(0, 0.3f);
  section.ring().store_slot(1, 0.9f);  // position 9: not written yet
  std::vector<float> out(5, 7.0f);
  play_vmic_ring(section.ring(), out);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f, 0.0f}));
  EXPECT_EQ(section.ring().read_pos(), 11u);
  // What was taken is cleared, so a lap the writer skips over plays silence.
  EXPECT_EQ(section.ring().slot(6), 0.0f);
  EXPECT_EQ(section.ring().slot(0), 0.0f);
  EXPECT_EQ(section.ring().slot(1), 0.9f);
}

TEST(VmicRingPlayback, AReaderAheadOfTheWriterOrABadCapacityPlaysSilence) {
  for (std::uint32_t capacity : {8u, 0u, VMIC_RING_SLOTS + 1}) {
    SCOPED_TRACE(capacity);
    FakeSharedSections section;
    section.set_up(8, 20, capacity == 8 ? 10 : 30);
    section.ring().store_capacity(capacity);
    section.ring().store_slot(4, 0.5f);
    std::vector<float> out(4, 7.0f);
    play_vmic_ring(section.ring(), out);
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
    EXPECT_EQ(section.ring().slot(4), 0.5f);
  }
}
