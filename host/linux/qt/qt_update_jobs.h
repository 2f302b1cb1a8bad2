#pragma once
#include <memory>

#include "linux/qt/service_host.h"
#include "ports/update_jobs.h"

namespace vemora {

// The self-update steps on the core's Updater, each on a thread of its own; progress events
// and the reply come back on the UI thread, the reply after its events.
class QtUpdateJobs : public UpdateJobs {
 public:
  explicit QtUpdateJobs(ServiceHost& host);
  ~QtUpdateJobs() override;
  void check(Responder respond) override;
  void download(std::uint32_t rid, ProgressTarget progress, Responder respond) override;
  void install(std::uint32_t rid, Responder respond) override;
  void download_and_install(std::uint32_t rid, ProgressTarget progress, Responder respond) override;

 private:
  struct Parts;
  using Work = std::function<Reply(Parts&, const std::function<void(const Json&)>&)>;
  void start(Work work, const ProgressTarget& target, Responder respond);

  ServiceHost& host_;
  std::shared_ptr<Parts> parts_;
};

}  // namespace vemora
