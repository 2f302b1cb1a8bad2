#pragma once
#include <chrono>
#include <mutex>
#include <vector>

#include "ports/capture_clock.h"

namespace vemora {

// A clock that moves only when told to or when slept on; it records every pause.
class FakeCaptureClock : public CaptureClock {
 public:
  std::chrono::steady_clock::time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  std::int64_t unix_seconds() override { return unix_seconds_; }
  void sleep_for(std::chrono::milliseconds pause) override {
    std::lock_guard lock(mutex_);
    pauses_.push_back(pause);
    now_ += pause;
  }
  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }
  std::vector<std::chrono::milliseconds> pauses() {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  std::int64_t unix_seconds_ = 1700000000;

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point now_{};
  std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace vemora
