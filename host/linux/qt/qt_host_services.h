/*
 * Declares the interface through which host services reach windows, configuration, log and process
 * end, and the class that answers service calls on top of it. `QtHostServices` takes a
 * `ServiceHost` by reference, so that host must outlive it. It inherits `PageEvents` and
 * `ProcessControl` privately, so only its own code can pass it on under those interfaces.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "core/services/profile_placement.h"
#include "ports/host_services.h"
#include "ports/log_sink.h"
#include "ports/page_events.h"
#include "ports/process_control.h"

namespace vemora {

class HostServiceRouter;
class WebWindow;

// What the host's services need from the application host.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  // Check the result for null: a label may name a window that is already gone.
  virtual WebWindow* window(const std::string& label) = 0;
  virtual std::vector<WebWindow*> windows() = 0;
  virtual void broadcast(std::string_view event, const Json& payload) = 0;
  virtual void send_to(const std::string& label, std::string_view event, const Json& payload) = 0;
  virtual const AppConfig& config() = 0;
  virtual LogSink& log() = 0;
  virtual ProfilePlacement& profile_placement() = 0;
  virtual void exit(int code) = 0;
  // On the Qt host this also ends the running process: a shell that waits for it to finish is
  // started first, then the exit follows with code 0.
  virtual void restart() = 0;
};

// The host's own services on Qt: the core's router over the Qt adapters of its ports. Runs on
// the UI thread.
class QtHostServices : public HostServices, private PageEvents, private ProcessControl {
 public:
  explicit QtHostServices(ServiceHost& host);
  // Defined in the source file because `Adapters` is incomplete here and `unique_ptr` needs the
  // full type to delete it.
  ~QtHostServices() override;
  bool has_service(std::string_view service) const override;
  void call(std::string_view service, std::string_view operation, const Json& args, const std::string& window_label,
            Responder respond) override;

 private:
  struct Adapters;

  // PageEvents
  void broadcast(std::string_view event, const Json& payload) override;
  void send_to(const std::string& label, std::string_view event, const Json& payload) override;
  void hold_close(const std::string& label, bool hold) override;
  void watch_pointer(const std::string& label, bool watch) override;
  // ProcessControl
  void exit(int code) override;
  void restart() override;

  ServiceHost& host_;
  std::unique_ptr<Adapters> adapters_;
  // Declared after `adapters_`, so it is destroyed first and the adapters are still there while it
  // goes.
  std::unique_ptr<HostServiceRouter> router_;
};

}  // namespace vemora
