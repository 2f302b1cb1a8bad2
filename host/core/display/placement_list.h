#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

// Where a virtual monitor of the display stand-in was last moved: its X display (":N") and the
// desktop position the move asked for.
struct MonitorPlacement {
  std::string display;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The stand-in folder's placement list: one "display x y" line each.
std::string format_placement_list(const std::vector<MonitorPlacement>& placements);
// The lines that are well formed, in their order; anything else in the file is skipped.
std::vector<MonitorPlacement> parse_placement_list(std::string_view text);
// The list with `placement` as its display's only entry, at the end.
std::vector<MonitorPlacement> with_placement(std::vector<MonitorPlacement> placements, MonitorPlacement placement);

}  // namespace vemora
