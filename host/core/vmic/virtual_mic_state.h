#pragma once

namespace vemora {

// Managed state; its fields arrive with the commands that use it.
struct VirtualMicState {
  static constexpr const char* type_name = "VirtualMicState";
};

}  // namespace vemora
