// Messages from the page's channel: parse, the router's checks, argument decoding and the reply,
// with the virtual microphone's write wired to a driver ring as the program wires it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bridge/channel_endpoint.h"
#include "core/commands/invoke_handler.h"
#include "core/config/allowed_command_set.h"
#include "core/state/managed_states.h"
#include "core/vmic/virtual_mic_commands.h"
#include "tests/fakes/fake_shared_sections.h"
#include "tests/fakes/recording_log.h"

namespace {

using namespace vemora;

class AnsweringServices : public HostServices {
 public:
  bool has_service(std::string_view s) const override { return s == "window" || s == "event"; }
  void call(std::string_view, std::string_view, const Json&, const std::string&, Responder r) override {
    r(Reply::null());
  }
};

class QuietLog : public LogSink {
 public:
  void line(std::string_view) override {}
};

struct Program {
  FakeSharedSections sections;  // outlives the states that map it
  StateStore states{[](const std::string& m) { std::abort(); }};
  TaskRuntime runtime;
  AllowedCommandSet acl = make_allowed_command_set();
  AnsweringServices services;
  QuietLog log;
  VirtualMicCommands vmic{sections};
  std::unique_ptr<CommandDispatcher> dispatcher;
  std::unique_ptr<BridgeRouter> router;
  std::unique_ptr<ChannelEndpoint> endpoint;
  std::size_t replies = 0;

  Program() {
    manage_program_states(states);
    sections.set_up();
    CommandBodies bodies;
    bodies.get_app_channel = [] { return Reply::text("stable"); };
    bodies.virtual_mic_start = [this](VirtualMicState& s) { return vmic.start(s); };
    bodies.virtual_mic_stop = [this](VirtualMicState& s) { return vmic.stop(s); };
    bodies.virtual_mic_write = [this](const std::string& b64, VirtualMicState& s) { return vmic.write(b64, s); };
    bodies.virtual_mic_consumer_pos = [this] { return vmic.consumer_pos(); };
    dispatcher = std::make_unique<CommandDispatcher>(bodies, states, runtime);
    router = std::make_unique<BridgeRouter>(
        "0123456789abcdefghij", "vemora-app://localhost", acl, services,
        [this](CommandCall c) { return dispatcher->invoke_handler(std::move(c)); }, log);
    endpoint = std::make_unique<ChannelEndpoint>(
        "main", "0123456789abcdefghij", "vemora-app://localhost", *router,
        [](std::string_view path) { return std::optional<PageAsset>(PageAsset{{'o', 'k'}, "text/plain"}); }, log,
        [this](std::string message) {
          if (!Json::accept(message)) std::abort();  // every reply the page gets is JSON
          ++replies;
        });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Program* program = new Program();
  program->endpoint->receive(std::string_view(reinterpret_cast<const char*>(data), size));
  program->runtime.wait_idle();
  return 0;
}
