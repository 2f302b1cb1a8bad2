/*
 * Translates the page's global shortcut operations into calls on the shortcut registry and its
 * results into replies. Wrong arguments are thrown as exceptions by the readers and turned into
 * error replies in one place.
 */
#include "core/shortcuts/global_shortcut_operations.h"

#include "core/commands/arg_reader.h"

namespace vemora {

namespace {

// The list of accelerator texts under `shortcuts`, with the argument errors of the dispatcher.
std::vector<std::string> shortcut_list(const std::string& operation, const CommandCall& call) {
  const Json& args = std::get<Json>(call.payload);
  auto fail = [&](const std::string& reason) {
    // Throwing ends the function, so the checks below may rely on the earlier ones: `it` is
    // dereferenced only once the key is known to exist.
    throw ArgumentError("invalid args `shortcuts` for command `" + operation + "`: " + reason);
  };
  auto it = args.is_object() ? args.find("shortcuts") : args.end();
  if (!args.is_object() || it == args.end()) fail("command " + operation + " missing required key shortcuts");
  if (!it->is_array()) fail(describe_mismatch(*it, "a sequence"));
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (!item.is_string()) fail(describe_mismatch(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

Reply done(const std::optional<std::string>& failure) { return failure ? Reply::error(*failure) : Reply::null(); }

}  // namespace

Reply GlobalShortcutOperations::call(std::string_view operation, const Json& args, const std::string& window_label) {
  std::string op(operation);
  CommandCall call;
  call.command = op;
  call.payload = args;
  ArgReader reader(op, call);
  try {
    if (op == "is_registered") {
      auto registered = registry_.is_registered(reader.string("shortcut"));
      return registered ? Reply::json(registered.value()) : Reply::error(registered.error());
    }
    if (op == "register") {
      // Read in a statement of its own, since C++ leaves the evaluation order of call arguments
      // open; a bad list is thus reported before a bad handler.
      auto shortcuts = shortcut_list(op, call);
      return done(registry_.register_all(shortcuts, reader.u32("handler"), window_label));
    }
    if (op == "unregister") return done(registry_.unregister(shortcut_list(op, call)));
    if (op == "unregister_all") {
      registry_.unregister_all();
      return Reply::null();
    }
  } catch (const ArgumentError& e) {
    return Reply::error(e.what());
  }
  return Reply::error("unknown global-shortcut operation " + op);
}

}  // namespace vemora
