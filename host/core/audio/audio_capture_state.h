#pragma once

namespace vemora {

// Managed state; its fields arrive with the commands that use it.
struct AudioCaptureState {
  static constexpr const char* type_name = "AudioCaptureState";
};

}  // namespace vemora
