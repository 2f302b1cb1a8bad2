/*
 * Serves monotonic time, calendar time and sleeping from the system behind the CaptureClock
 * interface.
 */
#pragma once
#include "ports/capture_clock.h"

namespace vemora {

class SystemCaptureClock : public CaptureClock {
 public:
  std::chrono::steady_clock::time_point now() override;
  std::int64_t unix_seconds() override;
  void sleep_for(std::chrono::milliseconds pause) override;
};

}  // namespace vemora
