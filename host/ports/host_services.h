#pragma once
#include <string>
#include <string_view>

#include "base/reply.h"

namespace vemora {

// The web-view host's own services (window, event, app, path, webview, process, dialog,
// global shortcuts ...), addressed as "plugin:{service}|{operation}".
class HostServices {
 public:
  virtual ~HostServices() = default;
  virtual bool has_service(std::string_view service) const = 0;
  virtual void call(std::string_view service, std::string_view operation, const Json& args,
                    const std::string& window_label, Responder respond) = 0;
};

// Decides which host operations the page of a window may call.
class OperationAcl {
 public:
  virtual ~OperationAcl() = default;
  // `operation` is the full name, "plugin:window|set_size".
  virtual bool admits(std::string_view window_label, std::string_view operation) const = 0;
};

}  // namespace vemora
