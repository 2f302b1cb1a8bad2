#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/command_call.h"
#include "base/state_store.h"
#include "ports/generated_context.h"

namespace vemora {

// The host services, in the order they are registered.
enum class HostService { SingleInstance, Dialogs, Updater, ProcessControl, DeepLinks, GlobalShortcuts };

using SecondInstanceHandler = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;
// The set-up step; answers an error text on failure.
using SetupStep = std::function<std::optional<std::string>()>;
using InvokeHandler = std::function<bool(CommandCall)>;

enum class BuildOutcome { Built, HandedOverToFirstInstance, Failed };

// The web-view application host: window, web view, event loop and the host's own services.
class AppHost {
 public:
  virtual ~AppHost() = default;
  virtual void set_bridge_key(const std::string& key) = 0;
  virtual void register_service(HostService service, SecondInstanceHandler on_second_instance) = 0;
  virtual void register_setup(SetupStep step) = 0;
  virtual StateStore& state_store() = 0;
  virtual void register_invoke_handler(InvokeHandler handler) = 0;
  // Builds the host from the context; this is where a second instance hands over.
  virtual BuildOutcome build(const GeneratedContext& context, std::string& error) = 0;
  // Creates the windows marked for creation at start-up.
  virtual void create_startup_windows() = 0;
  // Runs the event loop; `on_ready` runs once when it is ready. Answers the loop's exit code.
  virtual int run_event_loop(std::function<void()> on_ready) = 0;
};

// Ends the process. Neither call returns.
class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  virtual void fatal(const std::string& message) = 0;
  virtual void exit(int code) = 0;
};

// Runs a function on a new thread with the given stack size and waits for it.
class StackThreadRunner {
 public:
  virtual ~StackThreadRunner() = default;
  // False when the thread could not be created.
  virtual bool run_and_join(std::size_t stack_bytes, std::function<void()> work) = 0;
};

}  // namespace vemora
