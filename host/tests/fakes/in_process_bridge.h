#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/bridge/channel_endpoint.h"
#include "core/commands/invoke_handler.h"
#include "core/config/allowed_command_set.h"
#include "core/vmic/virtual_mic_commands.h"
#include "core/vmic/virtual_mic_state.h"
#include "tests/fakes/fake_shared_sections.h"

namespace vemora {

// The page's channel as the program wires it, in one process: the program's allowed-operation
// set, the application dispatcher with the virtual microphone's commands on a driver ring in heap
// memory, and a message endpoint whose outgoing messages go to `sent`.
struct InProcessBridge {
  static constexpr const char* key = "0123456789abcdefghij";
  static constexpr const char* origin = "vemora-app://localhost";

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

  FakeSharedSections sections;  // outlives the state that maps it
  VirtualMicState mic;
  TaskRuntime runtime;
  AllowedCommandSet acl = make_allowed_command_set();
  AnsweringServices services;
  QuietLog log;
  VirtualMicCommands vmic{sections};
  std::unique_ptr<CommandDispatcher> dispatcher;
  std::unique_ptr<BridgeRouter> router;
  std::unique_ptr<ChannelEndpoint> endpoint;

  explicit InProcessBridge(std::function<void(std::string)> sent, AssetServer assets = nullptr) {
    sections.set_up();
    CommandBodies bodies;
    bodies.get_app_channel = [] { return Reply::text("stable"); };
    bodies.virtual_mic_start = [this] { return vmic.start(mic); };
    bodies.virtual_mic_stop = [this] { return vmic.stop(mic); };
    bodies.virtual_mic_write = [this](const std::string& b64) { return vmic.write(b64, mic); };
    bodies.virtual_mic_consumer_pos = [this] { return vmic.consumer_pos(); };
    dispatcher = std::make_unique<CommandDispatcher>(bodies, runtime);
    router = std::make_unique<BridgeRouter>(
        key, origin, acl, services, [this](CommandCall c) { return dispatcher->invoke_handler(std::move(c)); }, log);
    endpoint = std::make_unique<ChannelEndpoint>("main", key, origin, *router, std::move(assets), log, std::move(sent));
  }

  // An invoke message of the page's bridge script.
  static std::string message(const std::string& cmd, const Json& payload) {
    return Json{{"kind", "invoke"}, {"cmd", cmd}, {"callback", "12"}, {"error", "13"}, {"key", key},
                {"origin", std::string(origin) + "/index.html"}, {"payload", payload}}
        .dump();
  }
};

}  // namespace vemora
