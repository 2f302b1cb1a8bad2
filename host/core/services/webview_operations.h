#pragma once
#include "core/services/service_operations.h"
#include "ports/webview_control.h"

namespace vemora {

// The "webview" service, on the web view the `label` argument names or else the caller's.
class WebviewOperations : public ServiceOperations {
 public:
  explicit WebviewOperations(WebviewControl& webviews) : webviews_(webviews) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  WebviewControl& webviews_;
};

}  // namespace vemora
