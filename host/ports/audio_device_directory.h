#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

struct EndpointName {
  std::string id;    // empty when it cannot be read
  std::string name;  // empty when it cannot be read
};

// The active audio endpoints, in the system's order.
struct EndpointListing {
  std::optional<std::string> default_capture_id;
  std::vector<EndpointName> captures;
  std::vector<EndpointName> renders;
};

class AudioDeviceDirectory {
 public:
  virtual ~AudioDeviceDirectory() = default;
  // The error when the system's endpoint directory cannot be reached at all.
  virtual Outcome<EndpointListing> list() = 0;
};

}  // namespace vemora
