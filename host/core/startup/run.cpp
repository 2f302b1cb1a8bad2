/*
 * Starts the program step by step: bridge key, host services, managed states and command
 * dispatcher first, then the generated context, the host build and the event loop. The order
 * matters, because the command bodies are made from the filled state store and the build needs the
 * finished context. Failures and the normal end both go through the exit port.
 */
#include "core/startup/run.h"

#include <exception>
#include <optional>

#include "core/bridge/bridge_key.h"
#include "core/commands/invoke_handler.h"
#include "core/state/managed_states.h"
#include "core/text/placeholders.h"

namespace vemora {

void run(RunPorts ports, RunHooks hooks) {
  std::string key = make_bridge_key(ports.random);
  if (key.empty()) ports.exit.fatal("failed to read the system's random source for the bridge key");
  ports.host.set_bridge_key(key);

  for (auto service : {HostService::SingleInstance, HostService::Dialogs, HostService::Updater,
                       HostService::ProcessControl, HostService::DeepLinks, HostService::GlobalShortcuts})
    ports.host.register_service(service,
                                service == HostService::SingleInstance ? hooks.on_second_instance : nullptr);

  ports.host.register_setup(hooks.setup_app);

  StateStore& states = ports.host.state_store();
  manage_program_states(states);

  // Lives until the process ends, like everything `run` builds.
  static TaskRuntime runtime;
  auto dispatcher = std::make_shared<CommandDispatcher>(hooks.make_command_bodies(states), runtime);
  // The handler holds its own shared pointer, so the dispatcher lives as long as the host keeps
  // the handler.
  ports.host.register_invoke_handler([dispatcher](CommandCall call) { return dispatcher->invoke_handler(std::move(call)); });

  std::optional<GeneratedContext> context;
  bool context_failed = false;
  // The builder gets a thread of its own for the larger stack. It writes to locals of this
  // function by reference, so it must have finished before they are read below.
  bool started = ports.threads.run_and_join(k_context_thread_stack, [&] {
    try {
      context = hooks.build_context();
    } catch (const std::exception&) {
      // Passed on as a flag, so that the exception does not have to cross the thread boundary.
      context_failed = true;
    }
  });
  if (!started) ports.exit.fatal("unable to create thread with 8MiB stack");
  if (context_failed || !context) {
    ports.log.line("the generated context failed during creation");
    ports.exit.exit(101);
    return;
  }

  std::string error;
  switch (ports.host.build(*context, error)) {
    case BuildOutcome::HandedOverToFirstInstance:
      ports.exit.exit(0);
      return;
    case BuildOutcome::Failed:
      ports.exit.fatal("error while running the application: " + error);
      return;
    case BuildOutcome::Built:
      break;
  }

  // The startup windows are created before the set-up step runs. A failure "x" ends up as "Failed
  // to setup app: error encountered during setup hook: x".
  int code = ports.host.run_event_loop([&ports, setup = hooks.setup_app] {
    ports.host.create_startup_windows();
    if (!setup) return;
    if (auto failure = setup())
      ports.exit.fatal(fill("Failed to setup app: {0}", {fill("error encountered during setup hook: {0}", {*failure})}));
  });
  ports.exit.exit(code);
}

}  // namespace vemora
