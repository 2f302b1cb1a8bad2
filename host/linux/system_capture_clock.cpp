/*
 * Takes intervals from the monotonic clock and calendar time from the system clock, which can be
 * set and may jump.
 */
#include "linux/system_capture_clock.h"

#include <algorithm>
#include <thread>

namespace vemora {

std::chrono::steady_clock::time_point SystemCaptureClock::now() { return std::chrono::steady_clock::now(); }

std::int64_t SystemCaptureClock::unix_seconds() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A system clock set before 1970 counts as 0.
  return std::max<std::int64_t>(s, 0);
}

void SystemCaptureClock::sleep_for(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

}  // namespace vemora
