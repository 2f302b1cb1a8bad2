#pragma once
#include <atomic>
#include <cstdint>

#include "core/services/service_operations.h"
#include "ports/page_events.h"

namespace vemora {

// The "event" service. Page-side listeners live in the bridge script; the host hands out their
// ids and relays emits.
class EventOperations : public ServiceOperations {
 public:
  explicit EventOperations(PageEvents& events) : events_(events) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  PageEvents& events_;
  std::atomic<std::uint32_t> next_id_{1};
};

}  // namespace vemora
