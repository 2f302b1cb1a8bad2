#include "core/downloads/download_names.h"

#include "core/text/utf8.h"

namespace vemora {

namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The longest prefix of `s` of at most `bytes` bytes that ends on a code point boundary.
std::string utf8_prefix(const std::string& s, std::size_t bytes) {
  std::size_t i = 0, end = 0;
  while (i < s.size()) {
    std::size_t next = i;
    next_code_point(s, next);
    if (next > bytes) break;
    end = i = next;
  }
  return s.substr(0, end);
}

// Where the extension starts: the last "." that is neither the first character nor the last.
std::size_t extension_start(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return name.size();
  return dot;
}

// An extension longer than this is no extension but part of a long name.
constexpr std::size_t k_max_extension_bytes = 32;

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (std::size_t i = 0; i < suggested.size();) {
    char32_t c = next_code_point(suggested, i);
    append_utf8(name, is_control(c) ? U'_' : c);
  }
  auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "download";
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name == "." || name == "..") return "download";
  return numbered_download_name(name, 0);
}

std::string numbered_download_name(const std::string& name, unsigned n) {
  auto at = extension_start(name);
  if (name.size() - at > k_max_extension_bytes) at = name.size();
  std::string extension = name.substr(at);
  std::string number = n == 0 ? std::string() : " (" + std::to_string(n) + ")";
  std::string stem = utf8_prefix(name.substr(0, at), k_max_file_name_bytes - extension.size() - number.size());
  return stem + number + extension;
}

}  // namespace vemora
