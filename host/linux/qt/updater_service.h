#pragma once
#include <memory>

#include "linux/qt/qt_host_services.h"

namespace vemora {

class Updater;

// The self-update service ("updater"): check, download, install, download_and_install. The
// work runs on a thread of its own; progress events go to the caller's window under the event
// name the page gives as `onEvent`, and each reply follows its events.
class UpdaterService : public ServiceOperations {
 public:
  explicit UpdaterService(ServiceHost& host);
  ~UpdaterService() override;
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;

 private:
  struct Parts;
  ServiceHost& host_;
  std::shared_ptr<Parts> parts_;
};

}  // namespace vemora
