#pragma once
#include <memory>
#include <string>

#include "core/services/profile_placement.h"
#include "linux/qt/service_host.h"
#include "ports/host_services.h"
#include "ports/page_events.h"
#include "ports/process_control.h"

namespace vemora {

class HostServiceRouter;

// The host's own services on Qt: the core's router over the Qt adapters of its ports. Runs on
// the UI thread.
class WiredHostServices : public HostServices, private PageEvents, private ProcessControl {
 public:
  WiredHostServices(ServiceHost& host, ProfilePlacement& profile);
  ~WiredHostServices() override;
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
  std::unique_ptr<HostServiceRouter> router_;
};

}  // namespace vemora
