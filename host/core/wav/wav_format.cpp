/*
 * Builds the 44-byte header of a mono 16-bit WAV, converts float samples to its data bytes, and
 * later fills in the sizes. The header comes first and samples follow it; patching overwrites
 * offsets 4 and 40, which must match the header's layout. An empty optional means success,
 * otherwise it holds the error.
 */
#include "core/wav/wav_format.h"

#include <algorithm>
#include <cstring>

namespace vemora {

namespace {

void put_u16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::optional<std::string> write_u32_at(WritableFile& file, std::uint64_t offset, std::uint32_t value) {
  if (auto e = file.seek(offset)) return e;
  std::uint8_t bytes[4];
  put_u32(bytes, value);
  return file.write(bytes);
}

}  // namespace

std::array<std::uint8_t, k_wav_header_bytes> wav_header(std::uint32_t sample_rate) {
  std::array<std::uint8_t, k_wav_header_bytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put_u32(&h[4], 0xFFFFFFFFu);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put_u32(&h[16], 16);
  put_u16(&h[20], 1);  // PCM
  put_u16(&h[22], 1);  // mono
  put_u32(&h[24], sample_rate);
  put_u32(&h[28], sample_rate * 2u);  // wraps like the 32-bit field does
  put_u16(&h[32], 2);
  put_u16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], 0xFFFFFFFFu);
  return h;
}

std::int16_t pcm16_from_float(float sample) {
  float clamped = std::clamp(sample, -1.0f, 1.0f);
  if (!(clamped == clamped)) clamped = 0.0f;  // NaN passes the clamp; its conversion would be undefined
  // 0.5 gives 16383 and -1 gives -32767, so -32768 never occurs.
  return static_cast<std::int16_t>(clamped * 32767.0f);
}

void append_pcm16(std::span<const float> samples, std::vector<std::uint8_t>& out) {
  out.reserve(out.size() + samples.size() * 2);
  for (float s : samples) {
    // Unsigned, so the bytes are the two's complement pattern: -32767 is 0x8001, stored as 01 80.
    auto v = static_cast<std::uint16_t>(pcm16_from_float(s));
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
}

std::optional<std::string> patch_wav_sizes(WritableFile& file, std::uint64_t data_bytes) {
  // Capped while still 64-bit; narrowing first would turn 4 GiB into 0.
  auto n = static_cast<std::uint32_t>(std::min(data_bytes, k_wav_max_data_bytes));
  // 36 is the header without its first 8 bytes.
  if (auto e = write_u32_at(file, 4, n + 36)) return e;
  if (auto e = write_u32_at(file, 40, n)) return e;
  // Otherwise the next write would land at offset 44, over the first samples.
  return file.seek_end();
}

}  // namespace vemora
