#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "base/command_call.h"
#include "core/commands/arg_reader.h"
#include "core/commands/command_bodies.h"
#include "core/runtime/task_runtime.h"

namespace vemora {

enum class CommandRuns { Ui, Async };

// One row of the command table: its name, where it runs, and how its arguments are read and
// handed to its body.
struct CommandSpec {
  std::string_view name;
  CommandRuns runs;
  std::function<Reply(const ArgReader&, const CommandCall&, const CommandBodies&)> invoke;
};

// The 35 application commands, in table order.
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
