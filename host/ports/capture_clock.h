#pragma once
#include <chrono>
#include <cstdint>

namespace vemora {

// Time as the capture thread needs it.
class CaptureClock {
 public:
  virtual ~CaptureClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Whole seconds since 1970; 0 when the clock is before it.
  virtual std::int64_t unix_seconds() = 0;
  virtual void sleep_for(std::chrono::milliseconds pause) = 0;
};

}  // namespace vemora
