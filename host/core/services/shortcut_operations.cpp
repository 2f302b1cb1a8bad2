#include "core/services/shortcut_operations.h"

namespace vemora {

bool ShortcutOperations::call(std::string_view op, const Json& args, const std::string& caller,
                              const Responder& respond) {
  respond(operations_.call(op, args, caller));
  return true;
}

void ShortcutOperations::on_key(const Accelerator& key, KeyState state) {
  for (const auto& event : operations_.on_key(key, state)) events_.send_to(event.window_label, "global-shortcut", event.payload);
}

}  // namespace vemora
