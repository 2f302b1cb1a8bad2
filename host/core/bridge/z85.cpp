/*
 * Converts between bytes and Z85 text in blocks of four bytes to five digits; a length that does
 * not divide evenly gives no result, and empty input gives an empty one.
 */
#include "core/bridge/z85.h"

#include <array>

namespace vemora {

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                         (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    std::array<char, 5> digits{};
    // Remainders come out least significant first, so the digits are filled from the back: 86
    // gives 1, then 1, hence "00011".
    for (int d = 4; d >= 0; --d) {
      digits[d] = k_z85_alphabet[word % 85];
      word /= 85;
    }
    out.append(digits.data(), digits.size());
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    std::uint64_t word = 0;
    for (std::size_t d = 0; d < 5; ++d) {
      auto pos = k_z85_alphabet.find(text[i + d]);
      if (pos == std::string_view::npos) return std::nullopt;
      word = word * 85 + pos;
    }
    // Five digits reach 85^5 - 1 = 4437053124, which is more than 32 bits hold, hence the 64-bit
    // word and this check.
    if (word > 0xFFFFFFFFull) return std::nullopt;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  return out;
}

}  // namespace vemora
