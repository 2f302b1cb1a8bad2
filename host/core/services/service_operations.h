#pragma once
#include <string>
#include <string_view>

#include "base/reply.h"

namespace vemora {

// The operations of one host service ("window", "event" ...). Arguments are read before
// anything is done or answered, so an ArgumentError thrown by `call` is the only reply.
class ServiceOperations {
 public:
  virtual ~ServiceOperations() = default;
  // False, with nothing answered, when the service has no operation `op`.
  virtual bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) = 0;
};

}  // namespace vemora
