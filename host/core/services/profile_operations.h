#pragma once
#include "core/services/profile_placement.h"
#include "core/services/service_operations.h"

namespace vemora {

// The "profile" service: writable → whether what the page stores now reaches the disk.
class ProfileOperations : public ServiceOperations {
 public:
  explicit ProfileOperations(ProfilePlacement& placement) : placement_(placement) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  ProfilePlacement& placement_;
};

}  // namespace vemora
