/*
 * Keeps a text list of display positions: one function writes it, one reads it back and skips
 * malformed lines, and one replaces a display's entry.
 */
#include "core/display/placement_list.h"

#include <charconv>

#include "core/display/monitor_list.h"

namespace vemora {

namespace {

bool read_i32(std::string_view word, std::int32_t& out) {
  // Eleven characters hold the longest value, -2147483648.
  if (word.empty() || word.size() > 11) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::string format_placement_list(const std::vector<MonitorPlacement>& placements) {
  std::string out;
  for (const auto& p : placements) out += p.display + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  return out;
}

std::vector<MonitorPlacement> parse_placement_list(std::string_view text) {
  std::vector<MonitorPlacement> out;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(at, end - at);
    at = end + 1;
    auto first = line.find(' ');
    // Without a first space the "not found" value is passed on, so one test covers both missing
    // spaces.
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    MonitorPlacement p;
    auto display = line.substr(0, first);
    // The last part runs to the end of the line, so ":5 10 20 30" fails because "20 30" is not a
    // number.
    if (!is_x_display_name(display) || !read_i32(line.substr(first + 1, second - first - 1), p.x) ||
        !read_i32(line.substr(second + 1), p.y))
      continue;
    p.display = std::string(display);
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<MonitorPlacement> with_placement(std::vector<MonitorPlacement> placements, MonitorPlacement placement) {
  // Must run before `placement` is moved from, as the comparison reads its display.
  std::erase_if(placements, [&](const MonitorPlacement& p) { return p.display == placement.display; });
  placements.push_back(std::move(placement));
  return placements;
}

}  // namespace vemora
