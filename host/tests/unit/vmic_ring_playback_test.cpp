#include <gtest/gtest.h>

#include <vector>

#include "core/vmic/vmic_ring_playback.h"
#include "tests/fakes/fake_shared_sections.h"

using namespace vemora;

TEST(VmicRingPlayback, TakesWhatWasWrittenAndNeverReadsPastIt) {
  FakeSharedSections section;
  section.set_up(8, 6, 9);  // positions 6, 7, 8 written; 8 wraps to slot 0
  section.ring().store_slot(6, 0.1f);
  section.ring().store_slot(7, 0.2f);
  section.ring().store_slot(0, 0.3f);
  section.ring().store_slot(1, 0.9f);  // position 9: not written yet
  std::vector<float> out(5, 7.0f);
  EXPECT_EQ(take_vmic_ring(section.ring(), out), 3u);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 7.0f, 7.0f}));
  EXPECT_EQ(section.ring().read_pos(), 9u);
  // What was taken is cleared, so a lap the writer skips over reads as silence.
  EXPECT_EQ(section.ring().slot(6), 0.0f);
  EXPECT_EQ(section.ring().slot(0), 0.0f);
  EXPECT_EQ(section.ring().slot(1), 0.9f);
  // Caught up: nothing more, and read_pos stays where the writer is.
  EXPECT_EQ(take_vmic_ring(section.ring(), out), 0u);
  EXPECT_EQ(section.ring().read_pos(), 9u);

  // A short buffer takes a part; the rest waits for the next read.
  section.ring().store_write_pos(13);
  std::vector<float> two(2);
  EXPECT_EQ(take_vmic_ring(section.ring(), two), 2u);
  EXPECT_EQ(section.ring().read_pos(), 11u);
  skip_vmic_backlog(section.ring());
  EXPECT_EQ(section.ring().read_pos(), 13u);
  pass_vmic_silence(section.ring(), 5);
  EXPECT_EQ(section.ring().read_pos(), 18u);
  EXPECT_EQ(take_vmic_ring(section.ring(), out), 0u);  // the reader is ahead: nothing to take
}

TEST(VmicRingPlayback, AReaderAheadOfTheWriterOrABadCapacityTakesNothing) {
  for (std::uint32_t capacity : {8u, 0u, VMIC_RING_SLOTS + 1}) {
    SCOPED_TRACE(capacity);
    FakeSharedSections section;
    section.set_up(8, 20, capacity == 8 ? 10 : 30);
    section.ring().store_capacity(capacity);
    section.ring().store_slot(4, 0.5f);
    std::vector<float> out(4, 7.0f);
    EXPECT_EQ(take_vmic_ring(section.ring(), out), 0u);
    EXPECT_EQ(out, std::vector<float>(4, 7.0f));
    EXPECT_EQ(section.ring().slot(4), 0.5f);
    EXPECT_EQ(section.ring().read_pos(), 20u);
  }
}
