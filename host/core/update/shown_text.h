#pragma once
#include <string>
#include <string_view>

namespace vemora {

// Outside text as a message shows it: its first `limit` bytes, control characters as '?'.
inline std::string shown_text(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text.substr(0, limit)) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  return out;
}

}  // namespace vemora
