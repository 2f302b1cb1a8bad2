// The display stand-in's device socket and its monitor list. The first byte picks how the rest
// arrives (the size of each read); the stream splits into frames that are exactly the bytes sent,
// each frame's input decodes to a request or a refusal, and the same bytes read as a monitor list
// give monitors that survive their own list unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "base/display_records.h"
#include "core/display/device_frames.h"
#include "core/display/monitor_list.h"

namespace {

bool same(const vemora::VirtualMonitor& a, const vemora::VirtualMonitor& b) {
  return a.connector == b.connector && a.display == b.display && a.width == b.width && a.height == b.height &&
         a.hz == b.hz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  if (size == 0) return 0;
  const std::size_t read_size = std::size_t{data[0]} + 1;
  std::vector<std::uint8_t> buffer, taken;
  bool ended = false;
  for (std::size_t at = 1; at < size && !ended; at += read_size) {
    buffer.insert(buffer.end(), data + at, data + std::min(size, at + read_size));
    auto frames = take_device_frames(buffer);
    for (const auto& frame : frames.whole) {
      if (frame.input.size() > k_max_device_input) std::abort();
      auto bytes = device_frame(frame.code, frame.input);
      taken.insert(taken.end(), bytes.begin(), bytes.end());
      auto request = decode_display_request(frame.code, frame.input);
      if (auto* status = std::get_if<std::uint32_t>(&request); status && *status == 0) std::abort();
    }
    ended = frames.oversized;
  }
  // Nothing is lost or made up: what was taken and what waits are the bytes that arrived, in order.
  taken.insert(taken.end(), buffer.begin(), buffer.end());
  if (!std::equal(taken.begin(), taken.end(), data + 1)) std::abort();
  if (!ended && taken.size() != size - 1) std::abort();

  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto monitors = parse_monitor_list(text);
  auto again = parse_monitor_list(format_monitor_list(monitors));
  if (again.size() != monitors.size() || !std::equal(again.begin(), again.end(), monitors.begin(), same)) std::abort();
  return 0;
}
