#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "linux/qt/page_bridge.h"
#include "linux/qt/qt_deep_link_events.h"
#include "linux/qt/qt_event_sink.h"
#include "linux/qt/qt_service_host.h"
#include "linux/qt/qt_window_placer.h"
#include "linux/qt/web_windows.h"
#include "linux/single_instance.h"
#include "ports/app_host.h"
#include "ports/log_sink.h"
#include "ports/profile_folder.h"

class QApplication;
class QWebEngineProfile;

namespace vemora {

class WebWindow;

// The web-view application host on Qt WebEngine: the event loop and its windows. The ports the
// rest of the program reaches it by are the small adapters it holds. Everything runs on the UI
// thread except `post_to_ui` and the event sink's `emit`.
class QtAppHost : public AppHost {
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

  // The host's other ports, each an adapter of its own.
  EventSink& events() { return events_; }
  WindowPlacer& window_placer() { return placer_; }
  DeepLinkEvents& deep_links() { return deep_links_; }

  WebWindows& windows() { return windows_; }
  // Only once built.
  const AppConfig& config() const { return context_->config; }
  void exit(int code);
  // A restart's new process becomes the first instance.
  void release_single_instance() { single_instance_.reset(); }
  // Runs `work` on the UI thread and waits for it; never call it from the UI thread.
  void run_on_ui_and_wait(const std::function<void()>& work);
  // Runs `work` on the UI thread (queued); callable from any thread.
  void post_to_ui(std::function<void()> work);

 private:
  // SIGTERM or SIGINT: every window is closed as by the user, then the event loop ends.
  void end_as_on_close();
  void end_within_limit(int code);
  void release_web_engine();
  // The named profile, or what stands in for it when its folder cannot be written.
  void place_profile();

  int& argc_;
  char** argv_;
  LogSink& log_;
  ProcessExit& exit_;
  ProfilePlacer place_profile_;
  PageBridgeFactory make_bridge_;
  // The registry and the adapters outlive the page bridge, whose services reach them.
  WebWindows windows_;
  QtEventSink events_;
  QtServiceHost service_host_;
  QtWindowPlacer placer_;
  QtDeepLinkEvents deep_links_;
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
  bool ending_ = false;
};

}  // namespace vemora
