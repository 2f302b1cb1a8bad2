#pragma once
#include "core/shortcuts/global_shortcut_operations.h"
#include "linux/qt/qt_host_services.h"
#include "linux/qt/x11_key_grabber.h"

namespace vemora {

// System-wide shortcuts for the pages: X11 key grabs whose presses and releases reach the
// registering page as `global-shortcut` events.
class GlobalShortcutService : public ServiceOperations {
 public:
  explicit GlobalShortcutService(ServiceHost& host);
  void call(std::string_view operation, const Json& args, const std::string& window_label, Responder respond) override;

 private:
  ServiceHost& host_;
  X11KeyGrabber grabber_;
  GlobalShortcutOperations operations_;
};

}  // namespace vemora
