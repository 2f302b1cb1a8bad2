/*
 * Joins contract rows to typed bodies in two steps. Binding a row compares its shape with the
 * body's and throws std::logic_error on a mismatch; the invoker it returns then reads the
 * arguments of each call. That first check is what lets apply take the values out by type later.
 */
#include "core/commands/command_binding.h"

namespace vemora {

namespace binding {

// The alternative stored here must agree with type_name in the header, because apply calls
// std::get with the body's parameter type.
ArgValue read(const ArgReader& args, const ContractArg& arg) {
  const char* key = arg.key.c_str();
  if (arg.type == "string") return args.string(key);
  if (arg.type == "string?") return args.optional_string(key);
  if (arg.type == "i32") return args.i32(key);
  if (arg.type == "u32") return args.u32(key);
  throw std::logic_error("command argument type " + arg.type + " is not readable");
}

void check(const CommandContract& row, const std::vector<std::string_view>& parameters) {
  if (row.takes_bytes) throw std::logic_error(row.name + ": the contract gives it raw bytes, its body takes arguments");
  std::vector<std::string_view> listed;
  // The caller's label comes first because the invoker pushes it first: a caller and four i32 give
  // (string, i32, i32, i32, i32), as set_window_geometry takes.
  if (row.takes_caller) listed.push_back("string");
  for (const auto& arg : row.args) listed.push_back(arg.type);
  if (listed == parameters) return;
  auto spelled = [](const std::vector<std::string_view>& types) {
    std::string out;
    for (auto t : types) out += (out.empty() ? "" : ", ") + std::string(t);
    return "(" + out + ")";
  };
  throw std::logic_error(row.name + ": the contract lists " + spelled(listed) + ", its body takes " +
                         spelled(parameters));
}

}  // namespace binding

CommandBinding bind_bytes(
    std::function<Reply(const std::variant<Json, Bytes>&, const OptString&)> CommandBodies::*member) {
  return [member](const CommandContract& row) -> CommandInvoke {
    if (!row.takes_bytes || !row.args.empty() || row.headers.size() != 1 || row.takes_caller)
      throw std::logic_error(row.name + ": its body takes raw bytes and one header, the contract lists otherwise");
    // The row is copied into the invoker, which may outlive the reference it was bound with.
    return [member, row](const ArgReader&, const CommandCall& call, const CommandBodies& bodies) {
      const auto& body = bodies.*member;
      if (!body) return not_available(row.name);
      auto it = call.headers.find(row.headers.front());
      return body(call.payload, it == call.headers.end() ? OptString() : OptString(it->second));
    };
  };
}

}  // namespace vemora
