#pragma once
#include <string>
#include <vector>

#include "base/reply.h"

#include "base/outcome.h"
#include "ports/audio_device_directory.h"

namespace vemora {

// One record of the list_audio_devices reply.
struct WasapiDeviceInfo {
  std::string id;
  std::string name;
  std::string device_type;  // "capture" or "render"
  bool is_default = false;
};

// Capture endpoints first, then render endpoints; only the default capture endpoint is default.
Outcome<std::vector<WasapiDeviceInfo>> enumerate_audio_endpoints(AudioDeviceDirectory& directory);

// Keys in the order id, name, device_type, is_default.
Json to_json(const std::vector<WasapiDeviceInfo>& devices);

}  // namespace vemora
