#pragma once
#include "ports/callback_listener.h"

namespace vemora {

// Non-blocking IPv4 sockets on 127.0.0.1 and one poll() loop per listener.
class LoopbackCallbackListeners : public CallbackListenerFactory {
 public:
  Outcome<std::unique_ptr<CallbackListener>> open_loopback(const CallbackListenerLimits& limits) override;
};

}  // namespace vemora
