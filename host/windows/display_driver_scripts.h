#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// The presence probe with its filter ("" for installed, the status test for loaded).
std::string display_pnp_probe_script(std::string_view filter);
inline constexpr const char* k_display_loaded_filter = "-and $_.Status -eq 'OK'";

// The elevated install and removal of the display driver. Paths are given as they are and
// quoted here; `certificate` is absent when the package has none.
std::string display_install_script(const std::optional<std::string>& certificate, const std::string& inf,
                                   const std::string& log, const std::string& devcon, std::string_view hardware_id);
std::string display_uninstall_script(const std::string& devcon, std::string_view hardware_id, const std::string& log);

}  // namespace vemora
