#pragma once
#include "ports/audio_server_devices.h"

namespace vemora {

// Sources and sinks of the PulseAudio server (or pipewire-pulse) with their modules, on a
// connection of their own per call.
class PulseServerDevices : public AudioServerDevices {
 public:
  Outcome<std::vector<AudioServerDevice>> list() override;
  std::optional<std::string> remove(const AudioServerDevice& device) override;
};

}  // namespace vemora
