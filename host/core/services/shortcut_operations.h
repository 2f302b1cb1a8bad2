#pragma once
#include "core/services/service_operations.h"
#include "core/shortcuts/shortcut_registry.h"
#include "ports/page_events.h"

namespace vemora {

// The "global-shortcut" service: is_registered {shortcut}, register {shortcuts, handler},
// unregister {shortcuts}, unregister_all. System-wide key grabs whose presses and releases reach
// the registering page as `global-shortcut` events.
class ShortcutOperations : public ServiceOperations {
 public:
  ShortcutOperations(KeyGrabber& grabber, PageEvents& events) : registry_(grabber), events_(events) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;
  // A grabbed key went down or up.
  void on_key(const Accelerator& key, KeyState state);

 private:
  ShortcutRegistry registry_;
  PageEvents& events_;
};

}  // namespace vemora
