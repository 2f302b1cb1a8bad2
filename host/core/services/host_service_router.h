#pragma once
#include <map>
#include <memory>
#include <string>

#include "core/services/app_operations.h"
#include "core/services/profile_placement.h"
#include "core/services/service_operations.h"
#include "ports/host_services.h"
#include "ports/key_grabber.h"
#include "ports/message_dialogs.h"
#include "ports/page_events.h"
#include "ports/process_control.h"
#include "ports/protected_store.h"
#include "ports/standard_paths.h"
#include "ports/update_jobs.h"
#include "ports/webview_control.h"
#include "ports/window_control.h"

namespace vemora {

class ShortcutOperations;

// What the host services act on; one port per service.
struct HostServicePorts {
  WindowControl& windows;
  WebviewControl& webviews;
  PageEvents& events;
  StandardPaths& paths;
  ProcessControl& process;
  MessageDialogs& dialogs;
  KeyGrabber& keys;
  UpdateJobs& updates;
  ProtectedStore& protected_store;
  ProfilePlacement& profile;
};

// The host's own services by name, "plugin:{service}|{operation}": finds the service, has it
// read the arguments and act, and answers for a service or operation that does not exist.
class HostServiceRouter : public HostServices {
 public:
  HostServiceRouter(HostServicePorts ports, AppIdentity app);
  ~HostServiceRouter() override;

  bool has_service(std::string_view service) const override;
  void call(std::string_view service, std::string_view operation, const Json& args, const std::string& window_label,
            Responder respond) override;

  // The global-shortcut service, which hears of grabbed keys.
  ShortcutOperations& shortcuts() { return *shortcuts_; }

 private:
  template <typename Operations>
  Operations& add(std::string name, std::unique_ptr<Operations> operations) {
    Operations& added = *operations;
    services_[std::move(name)] = std::move(operations);
    return added;
  }

  std::map<std::string, std::unique_ptr<ServiceOperations>, std::less<>> services_;
  ShortcutOperations* shortcuts_ = nullptr;
};

}  // namespace vemora
