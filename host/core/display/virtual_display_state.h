#pragma once

namespace vemora {

// Managed state; its fields arrive with the commands that use it.
struct VirtualDisplayState {
  static constexpr const char* type_name = "VirtualDisplayState";
};

}  // namespace vemora
