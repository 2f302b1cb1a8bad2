#pragma once
#include <memory>

#include "linux/connection_budget.h"
#include "ports/callback_listener.h"

namespace vemora {

// Non-blocking IPv4 sockets on 127.0.0.1 and one poll() loop per listener; all listeners of one
// factory share one bound on their connections.
class LoopbackCallbackListeners : public CallbackListenerFactory {
 public:
  explicit LoopbackCallbackListeners(std::size_t connections_in_all = 256)
      : budget_(std::make_shared<ConnectionBudget>(connections_in_all)) {}
  Outcome<std::unique_ptr<CallbackListener>> open_loopback(const CallbackListenerLimits& limits) override;

 private:
  std::shared_ptr<ConnectionBudget> budget_;
};

}  // namespace vemora
