/*
 * Splits a growing byte buffer into frames and builds single frames, both with the same eight-byte
 * header.
 */
#include "core/display/device_frames.h"

namespace vemora {

namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

DeviceFrames take_device_frames(std::vector<std::uint8_t>& buffer) {
  DeviceFrames frames;
  std::size_t at = 0;
  // `at` never passes the buffer's end, so the unsigned subtraction cannot wrap.
  while (buffer.size() - at >= 8) {
    const std::uint32_t code = u32_at(buffer, at), length = u32_at(buffer, at + 4);
    // Tested before the input has arrived, so an oversized announcement is reported at once and
    // its header stays in the buffer.
    if (length > k_max_device_input) {
      frames.oversized = true;
      break;
    }
    if (buffer.size() - at - 8 < length) break;
    frames.whole.push_back({code, {buffer.begin() + at + 8, buffer.begin() + at + 8 + length}});
    // A frame with 3 input bytes moves `at` by 11.
    at += 8 + length;
  }
  // One erase after the loop spares moving the remaining bytes for each frame.
  buffer.erase(buffer.begin(), buffer.begin() + at);
  return frames;
}

std::vector<std::uint8_t> device_frame(std::uint32_t code, std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> out;
  put_u32(out, code);
  put_u32(out, static_cast<std::uint32_t>(input.size()));
  out.insert(out.end(), input.begin(), input.end());
  return out;
}

}  // namespace vemora
