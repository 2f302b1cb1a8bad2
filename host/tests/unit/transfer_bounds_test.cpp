/*
 * Pins down how long a transfer may take and what is said when it takes longer. The allowance is a
 * fixed grace time plus the time the received bytes would need at the lowest rate, in whole
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/transfer_bounds.h"

using namespace vemora;
using std::chrono::milliseconds;

TEST(TransferBounds, TheAllowanceGrowsWithWhatArrivedAtTheLowestRate) {
  TransferBounds bounds{1 << 20, milliseconds(30000), 32 * 1024};
  // With 32 KiB/s as the lowest rate, 16 KiB adds 500 ms to the 30000, while one byte adds about
  // 0.03 ms, which whole milliseconds drop.
  struct Case {
    std::uint64_t received;
    long long allowed_ms;
  } cases[] = {
      {0, 30000},
      {1, 30000},            // a trickled byte buys no time
      {32 * 1024, 31000},
      {16 * 1024, 30500},
      {100ull << 20, 30000 + 3200000},  // 100 MiB at 32 KiB/s
  };
  for (const auto& c : cases) EXPECT_EQ(transfer_allowance(bounds, c.received).count(), c.allowed_ms) << c.received;

  // Counts no transfer could reach still give an allowance, never a wrapped-around one.
  auto huge = transfer_allowance(bounds, std::numeric_limits<std::uint64_t>::max());
  EXPECT_GT(huge, milliseconds(30000));
  EXPECT_GT(transfer_allowance(TransferBounds{1, milliseconds(0), 1}, std::numeric_limits<std::uint64_t>::max()),
            milliseconds(0));
  EXPECT_GT(transfer_allowance(TransferBounds{1, milliseconds(10), 0}, 5), milliseconds(10)) << "no rate: no limit";
}

TEST(TransferBounds, TheReasonNamesTheRateAndWhatArrived) {
  // The 60400 ms appear as whole seconds, 60.
  EXPECT_EQ(too_slow_text(TransferBounds{1, milliseconds(30000), 32 * 1024}, 3, milliseconds(60400)),
            "the transfer was slower than the lowest rate of 32 KiB/s (3 bytes in 60 s)");
}
