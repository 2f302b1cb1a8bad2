#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vemora {

// A frame on the display stand-in's device socket: the control code and the input's length
// (u32 each, little-endian), then the input.
struct DeviceFrame {
  std::uint32_t code = 0;
  std::vector<std::uint8_t> input;
};

// The largest input a frame may announce.
inline constexpr std::uint32_t k_max_device_input = 4096;

struct DeviceFrames {
  std::vector<DeviceFrame> whole;  // in the order they arrived
  // The frame after the whole ones announces more than k_max_device_input bytes: the rest of it
  // cannot be told from the next one, so the stream ends there.
  bool oversized = false;
};

// Takes every whole frame off the front of `buffer`; an unfinished frame stays for more bytes.
DeviceFrames take_device_frames(std::vector<std::uint8_t>& buffer);

// The little-endian frame of `code` with its input.
std::vector<std::uint8_t> device_frame(std::uint32_t code, std::span<const std::uint8_t> input);

}  // namespace vemora
