#pragma once
#include "core/services/service_operations.h"
#include "ports/update_jobs.h"

namespace vemora {

// The "updater" service: check, download, install, download_and_install. Progress events go to
// the caller's window under the event name the page gives as `onEvent`.
class UpdaterOperations : public ServiceOperations {
 public:
  explicit UpdaterOperations(UpdateJobs& jobs) : jobs_(jobs) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  UpdateJobs& jobs_;
};

}  // namespace vemora
