#pragma once
#include <optional>
#include <string>

#include "core/drivers/driver_run.h"

namespace vemora {

// The virtual audio driver as the machine has it: probes, install, removal, the machine's
// listing of its devices and the sound settings page. Probes are read anew on every call.
class VirtualMicDriver {
 public:
  virtual ~VirtualMicDriver() = default;
  virtual bool is_installed() = 0;
  virtual bool is_loaded() = 0;
  virtual DriverRunOutcome install() = 0;
  virtual DriverRunOutcome uninstall() = 0;
  // The diagnosis section's heading line, and its listing (nothing when none can be had).
  virtual std::string listing_heading() = 0;
  virtual std::optional<std::string> device_listing() = 0;
  // Opens the page where the user allows programs the microphone; the error text on failure.
  virtual std::optional<std::string> open_privacy_settings() = 0;
};

// Fixed identities of the virtual audio driver.
inline constexpr const char* k_vmic_hardware_id = "Root\\vemora_audio";
inline constexpr const char* k_vmic_install_success =
    "VemoraAudio driver installed. The kernel module will load momentarily; the device should appear in the sound "
    "panel within a few seconds.";

}  // namespace vemora
