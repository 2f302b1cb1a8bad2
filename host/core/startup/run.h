#pragma once
#include <functional>
#include <memory>

#include "base/state_store.h"
#include "core/commands/command_bodies.h"
#include "core/runtime/task_runtime.h"
#include "ports/app_host.h"
#include "ports/log_sink.h"
#include "ports/random_source.h"

namespace vemora {

inline constexpr std::size_t k_context_thread_stack = 0x800000;  // 8 MiB

struct RunPorts {
  RandomSource& random;
  AppHost& host;
  StackThreadRunner& threads;
  ProcessExit& exit;
  LogSink& log;
};

// What the program hands to the host: the set-up step, the second-instance handler, the
// context builder and the command bodies wired to their adapters and to the managed states.
struct RunHooks {
  SetupStep setup_app;
  SecondInstanceHandler on_second_instance;
  std::function<GeneratedContext()> build_context;
  std::function<CommandBodies(const StateStore& states)> make_command_bodies;
};

// Assembles the host and runs its event loop; ends the process through `ports.exit`.
void run(RunPorts ports, RunHooks hooks);

}  // namespace vemora
