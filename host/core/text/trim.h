#pragma once
#include <string_view>

namespace vemora {

// The text without white space (space, tab, line breaks, vertical tab, form feed) at both ends.
inline std::string_view trim_space(std::string_view s) {
  constexpr std::string_view k_space = " \t\r\n\v\f";
  auto first = s.find_first_not_of(k_space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(k_space) - first + 1);
}

}  // namespace vemora
