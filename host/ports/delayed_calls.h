#pragma once
#include <chrono>
#include <functional>

namespace vemora {

// Work for later on the UI thread, after a delay.
class DelayedCalls {
 public:
  virtual ~DelayedCalls() = default;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace vemora
