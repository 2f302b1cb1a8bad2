#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/display_records.h"
#include "base/outcome.h"

namespace vemora {

// A Win32 error and the system's text for it.
struct SystemError {
  std::uint32_t code = 0;
  std::string message;
};

// Where opening the virtual display's device interface stopped.
enum class DeviceOpenStep {
  device_set,         // the device-information set could not be made
  enumerate,          // no present device exposes the interface
  detail_size,        // the interface reported no detail size
  detail,             // the detail could not be read
  open_file,          // the device could not be opened (a second open included)
};
struct DeviceOpenFailure {
  DeviceOpenStep step;
  SystemError error;
};

// An open device: closed when destroyed.
class DisplayDeviceHandle {
 public:
  virtual ~DisplayDeviceHandle() = default;
  // Sends one control code with its input; the driver's Win32 error when it refuses.
  virtual std::optional<std::uint32_t> control(std::uint32_t code, std::span<const std::uint8_t> input) = 0;
};

// One entry of the system's display-device list, its fixed-size fields as the system fills them.
struct DisplayAdapterEntry {
  std::array<char16_t, 32> device_name{};
  std::array<char16_t, 128> device_string{};
};

// The display driver's device interface and the system's display settings.
class DisplayDevices {
 public:
  virtual ~DisplayDevices() = default;
  // The first device of the interface class, opened for reading and writing, not shared.
  virtual Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure> open() = 0;
  // The display adapters, in the system's order.
  virtual std::vector<DisplayAdapterEntry> adapters() = 0;
  // The display's current settings into `record`; false when they cannot be read.
  virtual bool current_settings(const std::u16string& device_name, DevMode& record) = 0;
  // Applies and stores the settings; the display-change result (0 when done).
  virtual std::int32_t change_settings(const std::u16string& device_name, const DevMode& record) = 0;
};

}  // namespace vemora
