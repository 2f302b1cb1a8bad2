#pragma once
#include "ports/audio_device_directory.h"

namespace vemora {

// Capture endpoints are the PulseAudio sources that are not monitors, render endpoints the
// sinks; ids are the PulseAudio names, names their descriptions.
class PulseDeviceDirectory : public AudioDeviceDirectory {
 public:
  Outcome<EndpointListing> list() override;
};

}  // namespace vemora
