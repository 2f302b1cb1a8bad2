#pragma once
#include "core/services/service_operations.h"
#include "ports/window_control.h"

namespace vemora {

// The "window" service: queries and changes of the program's windows, on the window the `label`
// argument names or else the caller's.
class WindowOperations : public ServiceOperations {
 public:
  explicit WindowOperations(WindowControl& windows) : windows_(windows) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  WindowControl& windows_;
};

}  // namespace vemora
