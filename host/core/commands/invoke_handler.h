#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_call.h"
#include "core/commands/arg_reader.h"
#include "core/commands/bridge_contract.h"
#include "core/commands/command_bodies.h"
#include "core/runtime/task_runtime.h"

namespace vemora {

// One row of the command table: its name, where it runs, and how its arguments are read and
// handed to its body.
struct CommandSpec {
  std::string name;
  CommandRuns runs;
  std::function<Reply(const ArgReader&, const CommandCall&, const CommandBodies&)> invoke;
};

// The commands of `contract`, in its order, each bound to its member of CommandBodies. Throws
// std::logic_error when the contract and a body's parameters disagree.
std::vector<CommandSpec> make_command_table(const BridgeContract& contract);

// The 35 application commands of the embedded contract, in table order.
const std::vector<CommandSpec>& command_table();

// The application's dispatcher. It answers false, without replying, for a name it does not know.
class CommandDispatcher {
 public:
  CommandDispatcher(CommandBodies bodies, TaskRuntime& runtime) : bodies_(std::move(bodies)), runtime_(runtime) {}

  bool invoke_handler(CommandCall call);

 private:
  CommandBodies bodies_;
  TaskRuntime& runtime_;
};

// The reply of a command whose body is not part of this build.
Reply not_available(std::string_view command);

}  // namespace vemora
