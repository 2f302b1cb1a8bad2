/*
 * Checks a counter that gathers events and hands out at most one report per interval, each with
 * the count and the longest duration since the last one. Times are passed in, so the tests
 * simulate seconds without waiting. add() records, due() reports if the interval allows it, and
 * flush() reports what is pending without regard to the interval.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/runtime/throttled_tally.h"

using namespace vemora;
using namespace std::chrono_literals;

namespace {

using Clock = ThrottledTally::Clock;
const Clock::time_point t0{};

}  // namespace

TEST(ThrottledTally, AStormOfEventsGivesAtMostOneReportPerIntervalAndLosesNone) {
  ThrottledTally tally(1s);
  // An event every 10 ms for 3.5 s, each checked for a report as it happens.
  std::vector<std::pair<Clock::time_point, ThrottledTally::Report>> reports;
  std::uint64_t events = 0;
  for (auto t = t0; t < t0 + 3500ms; t += 10ms) {
    // The first 40 ms event is number 3, after the first report, so that report shows 26 ms and
    // the second shows 40 ms.
    tally.add(events % 7 == 3 ? 40ms : 26ms);
    ++events;
    if (auto r = tally.due(t)) reports.emplace_back(t, *r);
  }
  if (auto r = tally.flush(t0 + 3500ms)) reports.emplace_back(t0 + 3500ms, *r);

  // The 350 events split into 1, 100, 100, 100 and 49.
  ASSERT_EQ(reports.size(), 5u);  // at 0, 1, 2 and 3 s, and the flush
  EXPECT_EQ(reports.front().first, t0) << "the first event is reported at once";
  EXPECT_EQ(reports.front().second.count, 1u);
  EXPECT_EQ(reports.front().second.longest, 26ms);
  std::uint64_t reported = 0;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // The flush is left out of the spacing check because it may come early.
    if (i > 0 && i + 1 < reports.size()) EXPECT_GE(reports[i].first - reports[i - 1].first, 1s);
    reported += reports[i].second.count;
  }
  EXPECT_EQ(reported, events);
  EXPECT_EQ(reports[1].second.longest, 40ms) << "the longest since the last report";
}

TEST(ThrottledTally, QuietTimeReportsNothingAndTheNextEventAfterItGoesOutAtOnce) {
  ThrottledTally tally(1s);
  EXPECT_FALSE(tally.due(t0));
  EXPECT_FALSE(tally.flush(t0));
  tally.add(30ms);
  ASSERT_TRUE(tally.due(t0 + 5s));
  for (auto t = t0 + 5s; t < t0 + 9s; t += 100ms) EXPECT_FALSE(tally.due(t));
  tally.add(25ms);
  auto r = tally.due(t0 + 9s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->count, 1u);
  EXPECT_EQ(r->longest, 25ms);
  // Within the interval an event waits, until the interval ends or a flush.
  tally.add(21ms);
  EXPECT_FALSE(tally.due(t0 + 9s + 500ms));
  r = tally.flush(t0 + 9s + 600ms);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->count, 1u);
  // The flush took the pending event, so even long after the interval there is nothing to report.
  EXPECT_FALSE(tally.due(t0 + 20s));
}
