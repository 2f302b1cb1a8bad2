// The display stand-in's placement list, which any program of the user may have written: the
// lines that parse survive their own list unchanged, and a move leaves its display exactly once,
// last, with every other entry kept in order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/display/placement_list.h"

namespace {

bool same(const vemora::MonitorPlacement& a, const vemora::MonitorPlacement& b) {
  return a.display == b.display && a.x == b.x && a.y == b.y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto placements = parse_placement_list(text);
  auto again = parse_placement_list(format_placement_list(placements));
  if (again.size() != placements.size() || !std::equal(again.begin(), again.end(), placements.begin(), same))
    std::abort();
  if (placements.empty()) return 0;

  // Move the display of the first entry again.
  const MonitorPlacement moved{placements.front().display, -32000, -32000};
  auto updated = parse_placement_list(format_placement_list(with_placement(placements, moved)));
  if (updated.empty() || !same(updated.back(), moved)) std::abort();
  std::vector<MonitorPlacement> others;
  std::copy_if(placements.begin(), placements.end(), std::back_inserter(others),
               [&](const MonitorPlacement& p) { return p.display != moved.display; });
  if (updated.size() != others.size() + 1 || !std::equal(others.begin(), others.end(), updated.begin(), same))
    std::abort();
  return 0;
}
