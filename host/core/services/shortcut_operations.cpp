/*
 * Connects pages and the shortcut registry in both directions. Requests change or query the
 * registry, with a registration recorded for the calling window and its handler number. Key
 * changes go through the registry, which names the windows and payloads to send.
 */
#include "core/services/shortcut_operations.h"

#include "core/services/operation_args.h"

namespace vemora {

namespace {

// Turns the registry's optional failure text into a reply: no text is success, answered as null.
Reply done(const std::optional<std::string>& failure) { return failure ? Reply::error(*failure) : Reply::null(); }

}  // namespace

bool ShortcutOperations::call(std::string_view op, const Json& args, const std::string& caller,
                              const Responder& respond) {
  ArgReader a = operation_args("global-shortcut", op, args);
  if (op == "is_registered") {
    auto registered = registry_.is_registered(a.string("shortcut"));
    respond(registered ? Reply::json(registered.value()) : Reply::error(registered.error()));
  } else if (op == "register") {
    auto shortcuts = a.strings("shortcuts");
    // The handler is read before `register_all` runs, so a refused argument leaves the registry as
    // it was.
    respond(done(registry_.register_all(shortcuts, a.u32("handler"), caller)));
  } else if (op == "unregister") {
    respond(done(registry_.unregister(a.strings("shortcuts"))));
  } else if (op == "unregister_all") {
    registry_.unregister_all();
    respond(Reply::null());
  } else {
    return false;
  }
  return true;
}

void ShortcutOperations::on_key(const Accelerator& key, KeyState state) {
  for (const auto& event : registry_.on_key(key, state)) events_.send_to(event.window_label, "global-shortcut", event.payload);
}

}  // namespace vemora
