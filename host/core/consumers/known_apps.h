#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// System programs whose capture sessions are never reported (`app_id` compared exactly).
bool is_excluded_system_process(std::string_view app_id);

// The display name of a well-known program by its executable name, ASCII case ignored.
std::optional<std::string_view> known_app_name(std::string_view app_id);

// `app_id` with a final ".exe" removed, or as it is.
std::string without_exe_suffix(std::string_view app_id);

std::string ascii_lower(std::string_view text);

// Lower case by the full Unicode mapping; bytes that are not UTF-8 become U+FFFD.
std::string unicode_lower(std::string_view utf8);

}  // namespace vemora
