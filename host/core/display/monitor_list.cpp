/*
 * Writes monitors as lines of text and reads them back, checking each field strictly. A line that
 * fails any check is dropped alone, and reading goes on with the next.
 */
#include "core/display/monitor_list.h"

#include <charconv>

namespace vemora {

namespace {

bool read_u32(std::string_view word, std::uint32_t& out) {
  // Ten digits are enough for 4294967295; a larger ten-digit number such as 9999999999 is refused
  // by from_chars as out of range.
  if (word.empty() || word.size() > 10) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size();
}

// Two spaces in a row give an empty word, which upsets the word count of a line, while a single
// space at the end adds no word.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    auto end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

bool is_x_display_name(std::string_view word) {
  if (word.size() < 2 || word.size() > 7 || word[0] != ':') return false;
  for (char c : word.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

std::string format_monitor_list(const std::vector<VirtualMonitor>& monitors) {
  std::string out;
  for (const auto& m : monitors)
    out += std::to_string(m.connector) + " " + m.display + " " + std::to_string(m.width) + " " +
           std::to_string(m.height) + " " + std::to_string(m.hz) + "\n";
  return out;
}

std::vector<VirtualMonitor> parse_monitor_list(std::string_view text) {
  std::vector<VirtualMonitor> out;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    auto w = words(text.substr(at, end - at));
    at = end + 1;
    VirtualMonitor m;
    // Numbers must fill their whole word, so a line ending in "60\r" is skipped.
    if (w.size() != 5 || !read_u32(w[0], m.connector) || !is_x_display_name(w[1]) || !read_u32(w[2], m.width) ||
        !read_u32(w[3], m.height) || !read_u32(w[4], m.hz))
      continue;
    // Connectors 0 to 3 and sides of 1 to 8192 pass.
    if (m.connector >= k_vdisplay_connectors || m.width == 0 || m.width > k_vdisplay_max_side || m.height == 0 ||
        m.height > k_vdisplay_max_side)
      continue;
    m.display = std::string(w[1]);
    out.push_back(std::move(m));
  }
  return out;
}

std::string monitor_authority_file(std::uint32_t connector) { return "xauth-" + std::to_string(connector); }

std::string monitor_description(const VirtualMonitor& monitor) {
  return "Vemora Virtual Display (connector " + std::to_string(monitor.connector) + ")";
}

}  // namespace vemora
