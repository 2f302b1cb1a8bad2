#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "ports/display_devices.h"
#include "ports/main_window.h"
#include "ports/random_source.h"

namespace vemora {

// The virtual display driver through its device interface: every call opens the device, sends
// at most one control code and closes it before it answers. Errors are the reply texts.
class DisplayDeviceControl {
 public:
  DisplayDeviceControl(DisplayDevices& devices, RandomSource& random, Sleeper& sleeper)
      : devices_(devices), random_(random), sleeper_(sleeper) {}

  std::optional<std::string> plug_in(std::uint32_t connector_index, std::uint32_t edid);
  // Plug-in, and after a successful one a 500 ms pause and the move off-screen.
  std::optional<std::string> plug_in_offscreen(std::uint32_t connector_index, std::uint32_t edid);
  std::optional<std::string> plug_out(std::uint32_t connector_index);
  std::optional<std::string> update_mode(std::uint32_t connector_index, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t hz);
  std::optional<std::string> move_offscreen();
  // The display device name of the first adapter whose description holds "vemora" (ASCII case
  // ignored), NUL-terminated.
  Outcome<std::u16string> find_display_device_name();

 private:
  using Handle = std::unique_ptr<DisplayDeviceHandle>;
  Outcome<Handle> open_device();
  std::optional<std::string> send(std::uint32_t code, const std::vector<std::uint8_t>& input);

  DisplayDevices& devices_;
  RandomSource& random_;
  Sleeper& sleeper_;
};

// The adapter lookup's text when nothing matches.
inline constexpr const char* k_no_vemora_adapter = "No Vemora display adapter enumerated — is the monitor plugged in?";

}  // namespace vemora
