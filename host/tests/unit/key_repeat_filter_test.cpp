#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shortcuts/key_repeat_filter.h"

using namespace vemora;

namespace {

// One X event as the grabber reads it, or the end of a batch (the hold's timer).
struct Event {
  char kind;  // 'p' press, 'r' release, 'f' flush
  std::uint8_t key = 0;
  std::uint32_t time = 0;
  bool down = false;  // a release: the key is down when it is handled
};

// What the page hears: "P<key>" for a press, "R<key>" for a release.
std::string heard(const std::vector<Event>& events) {
  KeyRepeatFilter filter;
  std::string out;
  auto say = [&](char what, std::uint8_t key) { out += what + std::to_string(key) + " "; };
  for (const auto& e : events) {
    if (e.kind == 'r') {
      filter.on_release(e.key, e.time, e.down);
    } else if (e.kind == 'p') {
      auto verdict = filter.on_press(e.key, e.time);
      if (verdict == KeyRepeatFilter::Press::ReleaseThenPass) say('R', e.key);
      if (verdict != KeyRepeatFilter::Press::Swallow) say('P', e.key);
    } else {
      for (auto key : filter.flush()) say('R', key);
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<Event> events;
  const char* expected;
};

class KeyRepeatFilterTest : public testing::TestWithParam<Case> {};

TEST_P(KeyRepeatFilterTest, PageHearsOnePressAndOneRelease) { EXPECT_EQ(heard(GetParam().events), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyRepeatFilterTest,
    testing::Values(
        Case{"plain_press_and_release", {{'p', 34, 100}, {'r', 34, 900}, {'f'}}, "P34 R34 "},
        // Handled in time, the repeat's release finds the key still down.
        Case{"repeat_seen_while_down", {{'p', 34, 100}, {'r', 34, 600, true}, {'p', 34, 600}, {'r', 34, 900}, {'f'}},
             "P34 R34 "},
        // Handled late, after the real release: the key is up, but the repeat's press carries the
        // release's time.
        Case{"repeat_handled_after_the_key_went_up",
             {{'p', 34, 100}, {'r', 34, 600}, {'p', 34, 600}, {'r', 34, 640}, {'p', 34, 640}, {'r', 34, 900}, {'f'}},
             "P34 R34 "},
        // Released, then pressed again in the same batch: two presses.
        Case{"release_then_new_press", {{'p', 34, 100}, {'r', 34, 500}, {'p', 34, 700}, {'r', 34, 900}, {'f'}},
             "P34 R34 P34 R34 "},
        // Another key's press does not end this key's hold.
        Case{"two_keys", {{'p', 34, 100}, {'p', 35, 150}, {'r', 34, 600}, {'p', 35, 600}, {'f'}, {'r', 35, 700}, {'f'}},
             "P34 P35 P35 R34 R35 "}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(KeyRepeatFilter, FlushEmptiesTheHold) {
  KeyRepeatFilter filter;
  EXPECT_EQ(filter.on_release(34, 10, false), KeyRepeatFilter::Release::Hold);
  EXPECT_TRUE(filter.holding());
  EXPECT_EQ(filter.flush(), std::vector<std::uint8_t>{34});
  EXPECT_FALSE(filter.holding());
  EXPECT_TRUE(filter.flush().empty());
}

}  // namespace
