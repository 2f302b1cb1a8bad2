#pragma once
#include <string>
#include <vector>

#include "core/display/monitor_list.h"
#include "ports/display_devices.h"

namespace vemora {

// The display stand-in's side of the device interface: its socket in `dir` is the device (its
// absence reads as no device exposing the interface), its monitor list the display adapters,
// and a monitor's X display the display device name. Moves are recorded in the folder's
// placement list; a separate X server is off the user's screen already.
class StandInDisplayDevices : public DisplayDevices {
 public:
  explicit StandInDisplayDevices(std::string dir) : dir_(std::move(dir)) {}

  Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure> open() override;
  std::vector<DisplayAdapterEntry> adapters() override;
  bool current_settings(const std::u16string& device_name, DevMode& record) override;
  std::int32_t change_settings(const std::u16string& device_name, const DevMode& record) override;

 private:
  std::string dir_;
};

// The monitors of the stand-in that serves `dir`; none when no stand-in holds it.
std::vector<VirtualMonitor> stand_in_monitors(const std::string& dir);

}  // namespace vemora
