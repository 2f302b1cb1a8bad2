/*
 * Works out how long a transfer may run from the bytes received so far, and words the reason for
 * cutting it off.
 */
#include "base/transfer_bounds.h"

#include <limits>

namespace vemora {

std::chrono::milliseconds transfer_allowance(const TransferBounds& bounds, std::uint64_t received) {
  using std::chrono::milliseconds;
  constexpr auto most = std::numeric_limits<milliseconds::rep>::max() / 2;
  // A rate of 0 means no limit, and leaving here also avoids dividing by it.
  if (bounds.lowest_rate == 0 || bounds.grace.count() >= most) return milliseconds(most);
  // 65,536 bytes at 32,768 a second earn 2,000 ms on top of the grace.
  double earned = static_cast<double>(received) * 1000.0 / static_cast<double>(bounds.lowest_rate);
  if (earned >= static_cast<double>(most - bounds.grace.count())) return milliseconds(most);
  return bounds.grace + milliseconds(static_cast<milliseconds::rep>(earned));
}

std::string too_slow_text(const TransferBounds& bounds, std::uint64_t received, std::chrono::milliseconds elapsed) {
  return "the transfer was slower than the lowest rate of " + std::to_string(bounds.lowest_rate / 1024) +
         " KiB/s (" + std::to_string(received) + " bytes in " + std::to_string(elapsed.count() / 1000) + " s)";
}

}  // namespace vemora
