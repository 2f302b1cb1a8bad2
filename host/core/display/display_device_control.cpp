/*
 * Turns display requests into driver control codes and display settings changes, and turns each
 * failure into a reply text. Plugging in, plugging out and mode updates go through a device handle
 * opened for that one request. Moving a monitor needs no handle: it finds the adapter by its
 * description and changes the settings under its device name.
 */
#include "core/display/display_device_control.h"

#include <chrono>

#include "core/elevation/elevated_scripts.h"

namespace vemora {

namespace {

// The open_file step leaves the switch for the shared return at the end, which also gives any
// value without a case a text.
std::string open_failure_text(const DeviceOpenFailure& f) {
  switch (f.step) {
    case DeviceOpenStep::device_set:
      return "SetupDiGetClassDevsW failed: " + system_error_text(f.error.code, f.error.message);
    case DeviceOpenStep::enumerate:
      return "SetupDiEnumDeviceInterfaces failed (Win32 error " + win32_error_text(f.error.code) +
             ") — is the VemoraDisplay device installed and OK in Device Manager?";
    case DeviceOpenStep::detail_size:
      return "SetupDiGetDeviceInterfaceDetailW: required_size=0";
    case DeviceOpenStep::detail:
      return "SetupDiGetDeviceInterfaceDetailW (second call) failed: " + win32_error_text(f.error.code);
    case DeviceOpenStep::open_file:
      break;
  }
  return "CreateFileW on VemoraDisplay device failed: " + system_error_text(f.error.code, f.error.message);
}

// The units of a fixed-size field up to its first NUL; a field without one counts as empty.
template <std::size_t N>
std::u16string up_to_nul(const std::array<char16_t, N>& field) {
  for (std::size_t i = 0; i < N; ++i)
    if (field[i] == 0) return std::u16string(field.data(), i);
  return {};
}

// Only A to Z are folded, by hand, so the result does not depend on the locale.
bool names_vemora(const std::u16string& description) {
  std::string text = wide_text(description);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text.find("vemora") != std::string::npos;
}

}  // namespace

Outcome<DisplayDeviceControl::Handle> DisplayDeviceControl::open_device() {
  auto opened = devices_.open();
  if (!opened) return Outcome<Handle>::failure(open_failure_text(opened.error()));
  return std::move(opened.value());
}

// `plug_in` does not use this helper because it draws random bytes between opening the device and
// sending.
std::optional<std::string> DisplayDeviceControl::send(std::uint32_t code, const std::vector<std::uint8_t>& input) {
  auto device = open_device();
  if (!device) return device.error();
  auto refused = device.value()->control(code, input);
  // The refusal code is already held in `refused`, so closing the device cannot change what is
  // reported.
  device.value().reset();
  if (refused) return "DeviceIoControl(0x" + hex8(code) + ") failed: " + win32_error_text(*refused);
  return std::nullopt;
}

std::optional<std::string> DisplayDeviceControl::plug_in(std::uint32_t connector_index, std::uint32_t edid) {
  auto device = open_device();
  if (!device) return device.error();
  std::array<std::uint8_t, 16> random{};
  // Drawn after the device is open, so a device that cannot be opened is the error reported first.
  // `fill` tells only success or failure, so the text carries the general code 0x80004005.
  if (!random_.fill(random)) {
    device.value().reset();
    return "CoCreateGuid failed: " + hresult_error_text(0x80004005, "Unspecified error");
  }
  auto request = encode(PlugInRequest{connector_index, edid, guid_from_random(random)});
  auto refused = device.value()->control(k_ioctl_vdisplay_plug_in, request);
  device.value().reset();
  if (refused) return "DeviceIoControl(0x" + hex8(k_ioctl_vdisplay_plug_in) + ") failed: " + win32_error_text(*refused);
  return std::nullopt;
}

std::optional<std::string> DisplayDeviceControl::plug_in_offscreen(std::uint32_t connector_index, std::uint32_t edid) {
  // A failed plug-in returns here, without the pause or the move.
  if (auto error = plug_in(connector_index, edid)) return error;
  // The system needs a moment to bring the new monitor up before it can be moved.
  sleeper_.sleep(std::chrono::milliseconds(500));
  // An error from this step means the monitor is plugged in but was not moved; nothing here plugs
  // it out again.
  return move_offscreen();
}

std::optional<std::string> DisplayDeviceControl::plug_out(std::uint32_t connector_index) {
  return send(k_ioctl_vdisplay_plug_out, encode(PlugOutRequest{connector_index}));
}

std::optional<std::string> DisplayDeviceControl::update_mode(std::uint32_t connector_index, std::uint32_t width,
                                                             std::uint32_t height, std::uint32_t hz) {
  return send(k_ioctl_vdisplay_update_mode, encode(UpdateModeRequest{connector_index, width, height, hz}));
}

Outcome<std::u16string> DisplayDeviceControl::find_display_device_name() {
  for (const auto& adapter : devices_.adapters()) {
    // A description without a NUL reads as empty and so never matches.
    if (!names_vemora(up_to_nul(adapter.device_string))) continue;
    std::u16string name = up_to_nul(adapter.device_name);
    // `up_to_nul` dropped the terminator; the name is handed on with one.
    name.push_back(u'\0');
    return name;
  }
  return Outcome<std::u16string>::failure(k_no_vemora_adapter);
}

std::optional<std::string> DisplayDeviceControl::move_offscreen() {
  auto name = find_display_device_name();
  if (!name) return name.error();
  DevMode record = empty_devmode();
  // When the current settings cannot be read, the record holds only the placement.
  devices_.current_settings(name.value(), record);
  // Has to follow the read of the current settings, which would otherwise overwrite the placement.
  place_offscreen(record);
  auto result = devices_.change_settings(name.value(), record);
  // Any result but 0 counts as a failure, including positive ones such as DISP_CHANGE_RESTART (1).
  if (result != 0)
    return "ChangeDisplaySettingsExW returned " + disp_change_text(result) + " (expected DISP_CHANGE_SUCCESSFUL)";
  return std::nullopt;
}

}  // namespace vemora
