#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ports/new_files.h"

namespace vemora {

inline constexpr std::size_t k_wav_header_bytes = 44;
// n + 36 must fit in the RIFF size field.
inline constexpr std::uint64_t k_wav_max_data_bytes = 0xFFFFFFDBu;

// Mono 16-bit PCM header; both sizes 0xFFFFFFFF until the first patch.
std::array<std::uint8_t, k_wav_header_bytes> wav_header(std::uint32_t sample_rate);

// Clamped to [-1, 1], scaled by 32767 and truncated toward zero.
std::int16_t pcm16_from_float(float sample);
// Appends the samples as little-endian 16-bit values.
void append_pcm16(std::span<const float> samples, std::vector<std::uint8_t>& out);

// Writes the RIFF and data sizes for `data_bytes` (capped) and returns to the file's end.
std::optional<std::string> patch_wav_sizes(WritableFile& file, std::uint64_t data_bytes);

}  // namespace vemora
