/*
 * Joins key grabs to page events: calls are answered at once by operations_, and a reported key
 * runs through it to find which windows to tell.
 */
#include "linux/qt/global_shortcut_service.h"

namespace vemora {

GlobalShortcutService::GlobalShortcutService(ServiceHost& host)
    : host_(host),
      grabber_([this](const Accelerator& key, KeyState state) {
        // One key event may yield several page events, or none.
        for (const auto& event : operations_.on_key(key, state))
          host_.send_to(event.window_label, "global-shortcut", event.payload);
      }),
      operations_(grabber_) {}

void GlobalShortcutService::call(std::string_view operation, const Json& args, const std::string& window_label,
                                 Responder respond) {
  respond(operations_.call(operation, args, window_label));
}

}  // namespace vemora
