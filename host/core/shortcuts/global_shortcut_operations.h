#pragma once
#include <string>
#include <string_view>

#include "base/reply.h"
#include "core/shortcuts/shortcut_registry.h"

namespace vemora {

// The page's "global-shortcut" operations: is_registered {shortcut}, register {shortcuts, handler},
// unregister {shortcuts}, unregister_all.
class GlobalShortcutOperations {
 public:
  explicit GlobalShortcutOperations(KeyGrabber& grabber) : registry_(grabber) {}

  Reply call(std::string_view operation, const Json& args, const std::string& window_label);
  std::vector<ShortcutEvent> on_key(const Accelerator& key, KeyState state) { return registry_.on_key(key, state); }

 private:
  ShortcutRegistry registry_;
};

}  // namespace vemora
