#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

// A virtual monitor of the display stand-in: its connector, the X display that shows it (":N")
// and its mode.
struct VirtualMonitor {
  std::uint32_t connector = 0;
  std::string display;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hz = 0;
};

// The stand-in's list of monitors as it publishes it: one "connector display width height hz"
// line each.
std::string format_monitor_list(const std::vector<VirtualMonitor>& monitors);
// The lines that are well formed; anything else in the file is skipped.
std::vector<VirtualMonitor> parse_monitor_list(std::string_view text);

// ":" and 1 to 6 digits: the X displays the stand-in names.
bool is_x_display_name(std::string_view word);

// The description of a monitor's adapter entry.
std::string monitor_description(const VirtualMonitor& monitor);

// The authority file beside the monitor list that holds the cookie of connector `connector`'s X
// server (Xauthority format); a client of that display sets XAUTHORITY to it.
std::string monitor_authority_file(std::uint32_t connector);

// The stand-in's folder below the user's runtime folder, and its files there.
inline constexpr const char* k_vdisplay_folder = "vemora-vdisplay";
inline constexpr const char* k_vdisplay_device = "device";
inline constexpr const char* k_vdisplay_monitors = "monitors";
inline constexpr const char* k_vdisplay_placements = "placements";
// Held by the running stand-in (see linux/instance_lock.h).
inline constexpr const char* k_vdisplay_lock = "lock";

inline constexpr std::uint32_t k_vdisplay_connectors = 4;
inline constexpr std::uint32_t k_vdisplay_max_side = 8192;
inline constexpr std::uint32_t k_vdisplay_max_hz = 1000;

}  // namespace vemora
