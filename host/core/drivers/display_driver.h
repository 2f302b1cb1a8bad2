#pragma once
#include "core/drivers/driver_run.h"

namespace vemora {

// The virtual display driver as the machine has it: its two presence probes (read anew on every
// call), its install and its removal.
class VirtualDisplayDriver {
 public:
  virtual ~VirtualDisplayDriver() = default;
  virtual bool is_installed() = 0;
  virtual bool is_loaded() = 0;
  virtual DriverRunOutcome install() = 0;
  virtual DriverRunOutcome uninstall() = 0;
};

inline constexpr const char* k_display_hardware_id = "Root\\vemora_display";
inline constexpr const char* k_display_install_success =
    "VemoraDisplay driver installed. Open Windows Display Settings to confirm the virtual monitor — Phase 3 will "
    "wire it to capture.";

}  // namespace vemora
