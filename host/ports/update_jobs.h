#pragma once
#include <cstdint>
#include <string>

#include "base/reply.h"

namespace vemora {

// Where a job's progress events go; no event name, no events.
struct ProgressTarget {
  std::string window_label;
  std::string event;
};

// The self-update steps, each away from the UI thread; every reply comes after its events.
class UpdateJobs {
 public:
  virtual ~UpdateJobs() = default;
  virtual void check(Responder respond) = 0;
  virtual void download(std::uint32_t rid, ProgressTarget progress, Responder respond) = 0;
  virtual void install(std::uint32_t rid, Responder respond) = 0;
  virtual void download_and_install(std::uint32_t rid, ProgressTarget progress, Responder respond) = 0;
};

}  // namespace vemora
