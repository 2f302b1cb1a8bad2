#pragma once
#include <atomic>
#include <memory>

#include "ports/callback_listener.h"

namespace vemora {

// The connections that all listeners of one factory may hold together; each attempt has its own
// bound too, but attempts are not limited in number.
class ConnectionBudget {
 public:
  explicit ConnectionBudget(std::size_t total) : left_(total) {}
  bool take() {
    std::size_t left = left_.load();
    while (left > 0 && !left_.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
  }
  void give_back() { ++left_; }

 private:
  std::atomic<std::size_t> left_;
};

// Non-blocking IPv4 sockets on 127.0.0.1 and one poll() loop per listener.
class LoopbackCallbackListeners : public CallbackListenerFactory {
 public:
  explicit LoopbackCallbackListeners(std::size_t connections_in_all = 256)
      : budget_(std::make_shared<ConnectionBudget>(connections_in_all)) {}
  Outcome<std::unique_ptr<CallbackListener>> open_loopback(const CallbackListenerLimits& limits) override;

 private:
  std::shared_ptr<ConnectionBudget> budget_;
};

}  // namespace vemora
