/*
 * Checks how the microphone commands feed float samples into a ring shared with an audio driver,
 * with a fake in place of the Windows section calls. A test gives the fake ring its capacity and
 * positions, calls start to map it and bring the writer to the reader, sends base64 samples
 * through write, then reads slots and positions straight from the fake. The fixture's state
 * carries the running flag, the lock and the held mapping from one command to the next. Failure
 * tests also check that no handle or view stays behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/text/base64.h"
#include "core/vmic/virtual_mic_commands.h"
#include "tests/fakes/fake_shared_sections.h"

using namespace vemora;

namespace {

// Copies the floats as raw bytes in the machine's own byte order, four per sample, so a single
// 0.0f becomes AAAAAA==.
std::string samples_b64(const std::vector<float>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return base64_encode(bytes);
}

// Sample i is (i + 1) / 4096, which a float holds exactly, so slots can be compared with
// EXPECT_EQ. No sample is zero, and the longest ramp here, 1920 samples, ends at 0.46875, well
// inside the clamp at 1.0.
std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i + 1) / 4096.0f;
  return v;
}

// Marks slots that a write must leave alone. It is not 0.0, so a cleared slot can be told from an
// untouched one.
constexpr float k_untouched = 0.25f;

// The order of the members matters: commands is built on sections, and since members are destroyed
// in reverse, the fake still exists when a state that holds a ring goes away. Tests change
// sections between commands and the next command sees the change.
class VirtualMic : public ::testing::Test {
 protected:
  FakeSharedSections sections;
  VirtualMicState state;
  VirtualMicCommands commands{sections};

  // Fills the whole view, not just the capacity a test gives the driver, so a write past that
  // capacity is noticed too.
  void fill_slots(float value) {
    for (std::uint32_t s = 0; s < VMIC_RING_SLOTS; ++s) sections.ring().store_slot(s, value);
  }
  // A failed ASSERT leaves only this helper; the test body goes on after the call.
  void start() { ASSERT_TRUE(commands.start(state).ok); }
  // The text is empty when the write was accepted, which the base64 table below relies on.
  std::string write_error(const std::string& b64) { return commands.write(b64, state).error_message(); }
  bool nothing_held() const { return sections.open_handles.empty() && sections.mapped_views.empty(); }
};

}  // namespace

// The cap on the lag is 4800 positions. With the reader at 1000, a writer at 5800 stays, and one
// at 5801 is moved to 2440, which is 1440 past the reader. A writer behind the reader is moved the
// same way, 2000 + 1440 = 3440, while one level with it is left where it is.
TEST_F(VirtualMic, WritesGoWhereTheWriterIsOrArePulledBackJustAheadOfTheReader) {
  struct Case {
    const char* what;
    std::uint64_t read_pos, write_pos;
    std::size_t n;
    std::uint64_t first_position;
  };
  const Case cases[] = {
      {"lag of exactly the cap keeps the writer", 1000, 5800, 1920, 5800},
      {"one more than the cap pulls back", 1000, 5801, 1920, 2440},
      {"reader ahead of the writer", 2000, 1500, 10, 3440},
      {"writer on the reader", 7, 7, 3, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sections.set_up(VMIC_RING_SLOTS);
    fill_slots(k_untouched);
    start();
    // Start synchronised the writer; put it where the case needs it.
    sections.ring().store_read_pos(c.read_pos);
    sections.ring().store_write_pos(c.write_pos);
    auto samples = ramp(c.n);
    ASSERT_TRUE(commands.write(samples_b64(samples), state).ok);

    EXPECT_EQ(sections.ring().write_pos(), c.first_position + c.n);
    for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(sections.ring().slot((c.first_position + i) % VMIC_RING_SLOTS), samples[i]) << i;
    // The slots on either side of the written range catch a range that is off by one.
    EXPECT_EQ(sections.ring().slot((c.first_position - 1) % VMIC_RING_SLOTS), k_untouched);
    EXPECT_EQ(sections.ring().slot((c.first_position + c.n) % VMIC_RING_SLOTS), k_untouched);
    // After a pull-back the skipped slots keep what they held.
    if (c.write_pos < c.first_position || c.write_pos >= c.first_position + c.n) {
      EXPECT_EQ(sections.ring().slot(c.write_pos % VMIC_RING_SLOTS), k_untouched);
    }
    ASSERT_TRUE(commands.stop(state).ok);
  }
}

// Positions are taken modulo the driver's capacity of 48000, not the size of the view: 47998,
// 47999 and 48000 go to slots 47998, 47999 and 0. The samples 1.5 and -3.0 are limited to 1.0 and
// -1.0, while NaN passes the clamp and is stored as NaN.
TEST_F(VirtualMic, SlotsWrapAtTheDriversCapacityAndSamplesAreClamped) {
  sections.set_up(48000, 47998, 47998);
  fill_slots(k_untouched);
  start();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(commands.write(samples_b64({1.5f, -3.0f, nan}), state).ok);
  EXPECT_EQ(sections.ring().slot(47998), 1.0f);
  EXPECT_EQ(sections.ring().slot(47999), -1.0f);
  EXPECT_TRUE(std::isnan(sections.ring().slot(0)));
  // This slot lies inside the view but past the driver's capacity, so position 48000 must not land
  // here. The position itself is not wrapped and ends at 47998 + 3 = 48001.
  EXPECT_EQ(sections.ring().slot(48000), k_untouched);
  EXPECT_EQ(sections.ring().write_pos(), 48001u);
}

// Ten samples overwrite each other in a ring of four slots. Positions 6, 7, 8 and 9 end up in
// slots 2, 3, 0 and 1, and the write position still advances by the full ten.
TEST_F(VirtualMic, AWriteLongerThanTheRingLeavesItsLastLapInPlace) {
  sections.set_up(4, 0, 0);
  start();
  auto samples = ramp(10);
  ASSERT_TRUE(commands.write(samples_b64(samples), state).ok);
  // Positions 6..9 are the last lap: slot p mod 4 holds sample p.
  for (std::uint64_t p = 6; p < 10; ++p) EXPECT_EQ(sections.ring().slot(p % 4), samples[p]) << p;
  EXPECT_EQ(sections.ring().slot(4), 0.0f);
  EXPECT_EQ(sections.ring().write_pos(), 10u);
}

// The header is spoiled after start, so it is write that has to notice it, before it changes a
// slot or the write position.
TEST_F(VirtualMic, AnUntrustworthyHeaderIsRefusedWithNothingStored) {
  struct Case {
    std::uint32_t capacity;
    std::uint64_t read_pos;
    const char* error;
  };
  const Case cases[] = {
      {0, 0, "shared ring capacity 0 is outside 1..96000"},
      {96001, 0, "shared ring capacity 96001 is outside 1..96000"},
      {48000, std::uint64_t{1} << 63, "shared ring read position 9223372036854775808 is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    sections.set_up(VMIC_RING_SLOTS);
    fill_slots(k_untouched);
    start();
    sections.ring().store_capacity(c.capacity);
    sections.ring().store_read_pos(c.read_pos);
    // Start left the writer level with the reader. A value of its own lets the check below show
    // that the refused write did not move it.
    sections.ring().store_write_pos(5);
    EXPECT_EQ(write_error(samples_b64(ramp(1920))), c.error);
    EXPECT_EQ(sections.ring().write_pos(), 5u);
    for (std::uint32_t s = 0; s < VMIC_RING_SLOTS; ++s) ASSERT_EQ(sections.ring().slot(s), k_untouched) << s;
    // Stop has to succeed even with the spoiled header, or the next case would begin with the old
    // mapping still held.
    ASSERT_TRUE(commands.stop(state).ok);
  }
}

// The first text would fail to decode, so its ok reply shows that the running flag is looked at
// before any decoding.
TEST_F(VirtualMic, WritesWhileStoppedAreDroppedUndecoded) {
  sections.set_up(VMIC_RING_SLOTS, 10, 10);
  EXPECT_TRUE(commands.write("not base64 at all", state).ok);
  EXPECT_TRUE(commands.write(samples_b64(ramp(8)), state).ok);
  EXPECT_EQ(sections.ring().write_pos(), 10u);
  EXPECT_TRUE(sections.last_name.empty()) << "nothing was opened";
}

// The cases share one ring, so expected adds up and a refused text must leave the position where
// the accepted ones put it. AAAA decodes to three bytes, less than one float; the B in AAAAAB==
// sets bits that carry no data; - and _ belong to the URL-safe alphabet, which is refused.
TEST_F(VirtualMic, TheSampleTextIsStrictCanonicalBase64OfWholeFloats) {
  struct Case {
    const char* text;
    const char* error;  // empty: accepted
    std::uint64_t advance;
  };
  const Case cases[] = {
      {"AAAAAA==", "", 1},
      {"", "", 0},
      {"AAAA", "sample buffer length not f32-aligned", 0},
      {"AAAAAA", "base64 decode failed: length is not a multiple of 4", 0},
      {"AAAAAB==", "base64 decode failed: unused bits of the last symbol are not zero", 0},
      {"AAAA AA=", "base64 decode failed: invalid symbol", 0},
      {"AA==AAAA", "base64 decode failed: padding before the end", 0},
      {"AAAAAA-_", "base64 decode failed: invalid symbol", 0},
  };
  sections.set_up(VMIC_RING_SLOTS, 0, 0);
  // The one accepted sample is 0.0, so the slot needs another value beforehand for the store to
  // show.
  sections.ring().store_slot(0, k_untouched);
  start();
  std::uint64_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(write_error(c.text), c.error);
    expected += c.advance;
    EXPECT_EQ(sections.ring().write_pos(), expected);
  }
  EXPECT_EQ(sections.ring().slot(0), 0.0f);
}

// The poisoned lock makes any attempt to take it visible: the empty text still answers ok, while a
// single sample runs into the lock.
TEST_F(VirtualMic, AnEmptyWriteDoesNotTakeTheLock) {
  sections.set_up();
  start();
  state.ring_lock.poison();
  EXPECT_TRUE(commands.write("", state).ok);
  EXPECT_EQ(write_error("AAAAAA=="), k_poisoned_lock_text);
}

// The running flag and the mapping are separate. A write that finds the flag set but no ring
// reports an error, whereas one that finds the flag clear is dropped with ok.
TEST_F(VirtualMic, AWriteThatFindsTheMappingGoneSaysSo) {
  // As when the driver's removal released the ring between the running test and the lock.
  state.running = true;
  EXPECT_EQ(write_error("AAAAAA=="), "ring not initialized");
}

// Each row breaks the open sequence in a different way. Start must report the matching text, leave
// the state idle and close whatever it had opened by then.
TEST_F(VirtualMic, AFailedOpenLeavesNothingHeldAndTheStateIdle) {
  const std::string open_failure =
      "OpenFileMappingW(Global\\vemora_vmic_ring) failed: Error { code: HRESULT(0x80070002), message: \"not found\" } "
      "(VemoraAudio driver isn't loaded -- run Install Driver, then let Windows finish loading the kernel module)";
  const std::string header_zero =
      "shared ring header is zero -- VemoraShmStart failed in the driver. Check the kernel debug log (DPF output) for "
      "VemoraShm: ZwCreateSection / MmMapViewInSystemSpace errors.";
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they change
    // the fake through their parameter.
    void (*arrange)(FakeSharedSections&);
    std::string error;
  };
  // The section needs 384040 bytes, 40 more than 96000 slots of four bytes, so one byte less is
  // refused. When the size cannot be found out, a short section shows up as a failed mapping
  // instead.
  const Case cases[] = {
      {"no section", [](FakeSharedSections& s) { s.exists = false; }, open_failure},
      {"no view", [](FakeSharedSections& s) { s.map_fails = true; }, "MapViewOfFile failed"},
      {"header zero", [](FakeSharedSections& s) { s.ring().store_header(0); }, header_zero},
      {"short section", [](FakeSharedSections& s) { s.length = VMIC_RING_BYTES - 1; },
       "shared ring section is too small: 384039 bytes, 384040 needed"},
      {"short section of unknown size", [](FakeSharedSections& s) { s.length = 100; s.size_known = false; },
       "MapViewOfFile failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSharedSections fresh;
    fresh.set_up(VMIC_RING_SLOTS, 3, 9);
    c.arrange(fresh);
    VirtualMicCommands cmds(fresh);
    VirtualMicState idle;
    EXPECT_EQ(cmds.start(idle).error_message(), c.error);
    EXPECT_EQ(fresh.last_name, "Global\\vemora_vmic_ring");
    EXPECT_FALSE(idle.ring.has_value());
    EXPECT_FALSE(idle.running);
    EXPECT_TRUE(fresh.open_handles.empty() && fresh.mapped_views.empty());
    // consumer_pos makes its own attempt to open the section and answers -1 when that fails, hence
    // the second look at handles and views.
    EXPECT_EQ(cmds.consumer_pos().body.json(), -1);
    EXPECT_TRUE(fresh.open_handles.empty() && fresh.mapped_views.empty());
    // A start that succeeded would have moved the writer from 9 to the reader at 3.
    EXPECT_EQ(fresh.ring().write_pos(), 9u) << "the ring is not touched";
  }
}

// The reason is passed on behind a fixed prefix, and reading the position is refused as well. The
// writer staying at 9 shows that start gave up before bringing it to the reader at 3.
TEST_F(VirtualMic, ASectionAnotherUserControlsIsRefusedAndNotTouched) {
  sections.set_up(VMIC_RING_SLOTS, 3, 9);
  sections.foreign = "the section is owned by uid 1234, not by this user (uid 0)";
  EXPECT_EQ(commands.start(state).error_message(),
            "shared ring refused: the section is owned by uid 1234, not by this user (uid 0)");
  EXPECT_FALSE(state.running);
  EXPECT_EQ(commands.consumer_pos().body.json(), -1);
  EXPECT_TRUE(nothing_held());
  EXPECT_EQ(sections.ring().write_pos(), 9u);
}

// Two things guard a mapped view: a size check before the access, and the containment of a fault
// during it. In both cases write answers with an error text and consumer_pos with -1.
TEST_F(VirtualMic, ASectionThatShrinksAfterMappingGivesErrorsNotFaults) {
  sections.set_up(VMIC_RING_SLOTS, 100, 100);
  start();
  // A shrink the size check sees: the write is refused before it touches the view.
  sections.length = 4096;
  EXPECT_EQ(write_error(samples_b64(ramp(10))), "shared ring section shrank to 4096 bytes, 384040 needed");
  EXPECT_EQ(sections.ring().write_pos(), 100u);
  EXPECT_EQ(commands.consumer_pos().body.json(), -1);
  // A shrink between the check and the copy: the fault is contained.
  sections.length = VMIC_RING_BYTES;
  sections.faults = true;
  EXPECT_EQ(write_error(samples_b64(ramp(10))), "shared ring section shrank while it was in use");
  EXPECT_EQ(commands.consumer_pos().body.json(), -1);
  // Starting again lets the shrunk ring go and reports what the open sequence finds.
  sections.faults = false;
  sections.length = 4096;
  EXPECT_EQ(commands.start(state).error_message(), "shared ring section is too small: 4096 bytes, 384040 needed");
  EXPECT_FALSE(state.running);
  EXPECT_TRUE(nothing_held());
}

// A ring whose driver has gone can still be mapped, so write has to find out whether it is still
// served. The running flag stays set when the ring is let go, and that is what makes later writes
// look for a new one until stop clears it.
TEST_F(VirtualMic, ARingItsDriverLetGoIsNoticedAndFoundAgainWhenTheDriverIsBack) {
  sections.set_up(VMIC_RING_SLOTS, 100, 100);
  start();
  ASSERT_TRUE(commands.write(samples_b64(ramp(10)), state).ok);
  // The driver ended or was replaced: writes no longer report success into the ring it left.
  sections.abandoned_by_driver = true;
  sections.ring().store_read_pos(500);
  // The first of these writes has a mapping to let go and the other two have none, yet the answer
  // must be the same.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(write_error(samples_b64(ramp(10))), "ring not initialized");
  EXPECT_EQ(sections.ring().write_pos(), 110u);
  EXPECT_TRUE(nothing_held()) << "the view of the ring nobody reads is let go";
  EXPECT_TRUE(state.running);
  // Back with its ring: the next write maps it and starts where the new reader reads.
  sections.abandoned_by_driver = false;
  ASSERT_TRUE(commands.write(samples_b64(ramp(10)), state).ok);
  // The writer stood at 110. Mapping again brought it to the reader at 500, and ten samples take
  // it to 510.
  EXPECT_EQ(sections.ring().write_pos(), 510u);
  EXPECT_FLOAT_EQ(sections.ring().slot(500), ramp(10)[0]);
  EXPECT_EQ(sections.open_handles.size(), 1u);

  // Without a driver the writes fail until one is back, and a stop ends the search.
  sections.abandoned_by_driver = true;
  EXPECT_EQ(write_error(samples_b64(ramp(10))), "ring not initialized");
  sections.exists = false;
  EXPECT_EQ(write_error(samples_b64(ramp(10))), "ring not initialized");
  ASSERT_TRUE(commands.stop(state).ok);
  sections.exists = true;
  sections.abandoned_by_driver = false;
  EXPECT_TRUE(commands.write(samples_b64(ramp(10)), state).ok) << "stopped: dropped";
  EXPECT_TRUE(nothing_held());
  // A start over a held ring that was let go opens the new driver's ring.
  start();
  auto handle = state.ring->handle();
  // Marks just this handle as abandoned, so a section opened anew counts as served. A single open
  // handle afterwards means the old one was closed.
  sections.abandoned_handles.insert(handle);
  start();
  EXPECT_NE(state.ring->handle(), handle);
  EXPECT_EQ(sections.open_handles.size(), 1u);
}

// A section with no driver behind it counts as no driver at all, whether start comes from idle or
// finds a ring already held. The reply gives its own reason but ends with the same advice as for a
// missing section.
TEST_F(VirtualMic, AStartFindingOnlyARingNobodyServesAnswersAsWithoutADriver) {
  const std::string unserved =
      "OpenFileMappingW(Global\\vemora_vmic_ring) failed: the section is left over from a driver that ended; none "
      "serves it (VemoraAudio driver isn't loaded -- run Install Driver, then let Windows finish loading the kernel "
      "module)";
  // Left by a driver that was killed: set up, but nobody reads it.
  sections.set_up(VMIC_RING_SLOTS, 100, 100);
  sections.abandoned_by_driver = true;
  struct Case {
    const char* what;
    bool feeding_before;
  };
  for (const Case c : {Case{"from idle", false}, Case{"while feeding a ring its driver then left", true}}) {
    SCOPED_TRACE(c.what);
    if (c.feeding_before) {
      // The driver has to look present for the first start to succeed; it then leaves, so the
      // start under test meets a held ring.
      sections.abandoned_by_driver = false;
      start();
      sections.abandoned_by_driver = true;
    }
    EXPECT_EQ(commands.start(state).error_message(), unserved);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(nothing_held());
    EXPECT_TRUE(commands.write(samples_b64(ramp(10)), state).ok) << "idle: dropped";
    EXPECT_EQ(sections.ring().write_pos(), 100u);
  }
  // A driver serves it again: the next start feeds it.
  sections.abandoned_by_driver = false;
  start();
  ASSERT_TRUE(commands.write(samples_b64(ramp(10)), state).ok);
  EXPECT_EQ(sections.ring().write_pos(), 110u);
}

// The first start moves the writer back from 4000 to 100. After 50 samples it is at 150, and the
// second start sets it to the reader's 120 on the same mapping, so what was written but not yet
// read is given up.
TEST_F(VirtualMic, StartSynchronisesTheWriterWithTheReaderEveryTime) {
  sections.set_up(VMIC_RING_SLOTS, 100, 4000);
  start();
  EXPECT_EQ(sections.ring().write_pos(), 100u);
  auto handle = state.ring->handle();
  ASSERT_TRUE(commands.write(samples_b64(ramp(50)), state).ok);
  sections.ring().store_read_pos(120);
  start();
  EXPECT_EQ(state.ring->handle(), handle) << "the mapping is kept";
  EXPECT_EQ(sections.open_handles.size(), 1u);
  EXPECT_EQ(sections.ring().write_pos(), 120u);
  EXPECT_TRUE(state.running);
}

// Stop brings the writer back from 40 to the reader's 10 before the mapping goes, so the 30 unread
// samples no longer count as written.
TEST_F(VirtualMic, StopSynchronisesAndReleasesAndIsFineWithNothingMapped) {
  EXPECT_TRUE(commands.stop(state).ok);
  sections.set_up(VMIC_RING_SLOTS, 10, 10);
  start();
  ASSERT_TRUE(commands.write(samples_b64(ramp(30)), state).ok);
  ASSERT_TRUE(commands.stop(state).ok);
  EXPECT_EQ(sections.ring().write_pos(), 10u);
  EXPECT_FALSE(state.running);
  EXPECT_FALSE(state.ring.has_value());
  EXPECT_TRUE(nothing_held());
  EXPECT_TRUE(commands.write(samples_b64(ramp(30)), state).ok);
  EXPECT_EQ(sections.ring().write_pos(), 10u);
}

// The running flag does not depend on the lock: stop clears it even though the lock fails, and a
// later write returns before reaching the lock. Letting the ring go does need the lock, so the
// mapping stays.
TEST_F(VirtualMic, ABrokenLockAnswersThePoisonedTextAndStopStillEndsFeeding) {
  sections.set_up(VMIC_RING_SLOTS, 10, 10);
  start();
  state.ring_lock.poison();
  EXPECT_EQ(commands.start(state).error_message(), k_poisoned_lock_text);
  EXPECT_EQ(commands.stop(state).error_message(), k_poisoned_lock_text);
  EXPECT_FALSE(state.running);
  EXPECT_TRUE(state.ring.has_value()) << "the mapping stays";
  EXPECT_TRUE(commands.write(samples_b64(ramp(4)), state).ok);
  EXPECT_EQ(release_virtual_mic(state).error_message(), k_poisoned_lock_text);
}

// Unlike stop, release leaves the writer at 10 + 30 = 40 instead of bringing it back to the
// reader.
TEST_F(VirtualMic, ReleaseForRemovalLetsGoWithoutTouchingThePositions) {
  sections.set_up(VMIC_RING_SLOTS, 10, 10);
  start();
  ASSERT_TRUE(commands.write(samples_b64(ramp(30)), state).ok);
  ASSERT_TRUE(release_virtual_mic(state).ok);
  EXPECT_FALSE(state.running);
  EXPECT_FALSE(state.ring.has_value());
  EXPECT_TRUE(nothing_held());
  EXPECT_EQ(sections.ring().write_pos(), 40u);
}

// consumer_pos takes no state, so it works before start as well, and it closes its own view again
// each time.
TEST_F(VirtualMic, ConsumerPosReportsTheReadPositionWithAViewOfItsOwn) {
  sections.set_up(VMIC_RING_SLOTS, 123456, 0);
  EXPECT_EQ(commands.consumer_pos().body.json(), 123456);
  EXPECT_TRUE(nothing_held());
  start();
  EXPECT_EQ(commands.consumer_pos().body.json(), 123456);
  EXPECT_EQ(sections.open_handles.size(), 1u) << "the state's own mapping stays";
}
