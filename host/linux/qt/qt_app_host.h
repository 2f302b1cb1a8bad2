#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "linux/qt/page_bridge.h"
#include "linux/qt/service_host.h"
#include "linux/single_instance.h"
#include "ports/app_host.h"
#include "ports/event_sink.h"
#include "ports/log_sink.h"
#include "ports/main_window.h"
#include "ports/profile_folder.h"
#include "ports/shell_system.h"

class QApplication;
class QWebEngineProfile;

namespace vemora {

class WebWindow;

// The web-view application host on Qt WebEngine. Everything runs on the UI thread except
// `emit`, which may be called from any thread.
class QtAppHost : public AppHost, public EventSink, public ServiceHost, public WindowPlacer, public DeepLinkEvents {
 public:
  // Where the web profile goes, given the named profile's folder; the program decides.
  using ProfilePlacer = std::function<ProfileChoice(const std::string& folder)>;

  QtAppHost(int& argc, char** argv, LogSink& log, ProcessExit& exit, ProfilePlacer placer,
            PageBridgeFactory make_bridge);
  ~QtAppHost() override;

  // AppHost
  void set_bridge_key(const std::string& key) override { key_ = key; }
  void register_service(HostService service, SecondInstanceHandler on_second_instance) override;
  void register_setup(SetupStep step) override { setup_ = std::move(step); }
  StateStore& state_store() override { return states_; }
  void register_invoke_handler(InvokeHandler handler) override { invoke_ = std::move(handler); }
  BuildOutcome build(const GeneratedContext& context, std::string& error) override;
  void create_startup_windows() override;
  int run_event_loop(std::function<void()> on_ready) override;

  // EventSink: to every page.
  void emit(std::string_view name, const Json& payload) override;

  // ServiceHost
  WebWindow* window(const std::string& label) override;
  std::vector<WebWindow*> windows() override;
  void broadcast(std::string_view event, const Json& payload) override;
  void send_to(const std::string& label, std::string_view event, const Json& payload) override;
  const AppConfig& config() override { return context_->config; }
  LogSink& log() override { return log_; }
  void exit(int code) override;
  void restart() override;

  // WindowPlacer
  std::optional<std::string> set_outer_geometry(const std::string& window_label, std::int32_t x, std::int32_t y,
                                                std::int32_t width, std::int32_t height) override;

  // DeepLinkEvents: the deep-link service's own event, never sent to a page.
  void listen(std::function<void(const std::string& payload)> listener) override;

  // Runs `work` on the UI thread and waits for it; never call it from the UI thread.
  void run_on_ui_and_wait(const std::function<void()>& work);
  // Runs `work` on the UI thread (queued); callable from any thread.
  void post_to_ui(std::function<void()> work);

 private:
  // SIGTERM or SIGINT: every window is closed as by the user, then the event loop ends.
  void end_as_on_close();
  void release_web_engine();
  // The named profile, or what stands in for it when its folder cannot be written.
  void place_profile();

  int& argc_;
  char** argv_;
  LogSink& log_;
  ProcessExit& exit_;
  ProfilePlacer place_profile_;
  PageBridgeFactory make_bridge_;
  std::string key_;
  StateStore states_;
  InvokeHandler invoke_;
  SetupStep setup_;
  SecondInstanceHandler on_second_instance_;
  std::vector<HostService> registered_;
  std::optional<GeneratedContext> context_;
  std::unique_ptr<SingleInstance> single_instance_;
  std::unique_ptr<QApplication> app_;
  QObject* ui_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  std::unique_ptr<PageBridge> bridge_;
  QString bridge_script_;
  std::map<std::string, WebWindow*> windows_;
  std::vector<std::function<void(const std::string&)>> deep_link_listeners_;
  bool ending_ = false;
};

}  // namespace vemora
