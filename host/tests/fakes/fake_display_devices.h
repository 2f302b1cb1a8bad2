#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ports/display_devices.h"

namespace vemora {

// The display driver's device and the display settings, scripted per case. Every control code
// sent is recorded with its input; `open_handles` counts handles not yet closed.
class FakeDisplayDevices : public DisplayDevices {
 public:
  struct Control {
    std::uint32_t code;
    std::vector<std::uint8_t> input;
  };
  std::optional<DeviceOpenFailure> open_failure;
  std::optional<std::uint32_t> refusal;  // the driver's Win32 error for every code
  std::vector<Control> controls;
  int open_handles = 0;
  std::vector<DisplayAdapterEntry> adapter_list;
  std::optional<DevMode> current;  // the settings the display reports, when it does
  std::int32_t change_result = 0;
  std::vector<std::pair<std::u16string, DevMode>> changes;

  void add_adapter(const std::u16string& name, const std::u16string& description) {
    DisplayAdapterEntry e;
    std::copy(name.begin(), name.end(), e.device_name.begin());
    std::copy(description.begin(), description.end(), e.device_string.begin());
    adapter_list.push_back(e);
  }

  Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure> open() override {
    using Result = Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure>;
    if (open_failure) return Result::failure(*open_failure);
    ++open_handles;
    return Result(std::make_unique<Handle>(*this));
  }
  std::vector<DisplayAdapterEntry> adapters() override { return adapter_list; }
  bool current_settings(const std::u16string&, DevMode& record) override {
    if (!current) return false;
    record = *current;
    return true;
  }
  std::int32_t change_settings(const std::u16string& name, const DevMode& record) override {
    changes.emplace_back(name, record);
    return change_result;
  }

 private:
  struct Handle : DisplayDeviceHandle {
    explicit Handle(FakeDisplayDevices& d) : devices(d) {}
    ~Handle() override { --devices.open_handles; }
    std::optional<std::uint32_t> control(std::uint32_t code, std::span<const std::uint8_t> input) override {
      devices.controls.push_back({code, {input.begin(), input.end()}});
      return devices.refusal;
    }
    FakeDisplayDevices& devices;
  };
};

}  // namespace vemora
