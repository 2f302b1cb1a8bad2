#pragma once

namespace vemora {

// Managed state; its fields arrive with the commands that use it.
struct WavDumpState {
  static constexpr const char* type_name = "WavDumpState";
};

}  // namespace vemora
