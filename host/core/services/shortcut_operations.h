#pragma once
#include "core/services/service_operations.h"
#include "core/shortcuts/global_shortcut_operations.h"
#include "ports/page_events.h"

namespace vemora {

// The "global-shortcut" service: system-wide key grabs whose presses and releases reach the
// registering page as `global-shortcut` events.
class ShortcutOperations : public ServiceOperations {
 public:
  ShortcutOperations(KeyGrabber& grabber, PageEvents& events) : operations_(grabber), events_(events) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;
  // A grabbed key went down or up.
  void on_key(const Accelerator& key, KeyState state);

 private:
  GlobalShortcutOperations operations_;
  PageEvents& events_;
};

}  // namespace vemora
