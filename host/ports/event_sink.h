#pragma once
#include <string_view>

#include "base/reply.h"

namespace vemora {

// Sends a named host event with a JSON payload to every page. Callable from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, const Json& payload) = 0;
};

}  // namespace vemora
