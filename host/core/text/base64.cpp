#include "core/text/base64.h"

#include <array>

namespace vemora {

namespace {

constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_reverse() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (std::size_t i = 0; i < k_alphabet.size(); ++i) table[static_cast<unsigned char>(k_alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto k_reverse = make_reverse();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // Sized once and written in place: a 20 ms stereo chunk is 10,240 characters.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* at = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    *at++ = k_alphabet[v >> 18];
    *at++ = k_alphabet[(v >> 12) & 63];
    *at++ = k_alphabet[(v >> 6) & 63];
    *at++ = k_alphabet[v & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    *at++ = k_alphabet[v >> 18];
    *at++ = k_alphabet[(v >> 12) & 63];
    if (rest == 2) *at = k_alphabet[(v >> 6) & 63];  // the padding is there already
  }
  return out;
}

bool base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out) {
  return base64_decode_into(text, out, nullptr);
}

namespace {

// The symbol's 6 bits placed for its position in a group of four; k_bad where it is no symbol
// ("=" included), so one test per group finds any fault.
constexpr std::uint32_t k_bad = 1u << 24;
constexpr std::array<std::uint32_t, 256> make_placed(int shift) {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t c = 0; c < 256; ++c)
    table[c] = k_reverse[c] < 0 ? k_bad : static_cast<std::uint32_t>(k_reverse[c]) << shift;
  return table;
}
constexpr auto k_placed0 = make_placed(18);
constexpr auto k_placed1 = make_placed(12);
constexpr auto k_placed2 = make_placed(6);
constexpr auto k_placed3 = make_placed(0);

// Symbol by symbol from group `i` on, with every rule and the reason of a refusal.
bool decode_groups_checked(std::string_view text, std::size_t i, std::size_t pad, std::uint8_t* out,
                           std::string_view* fault) {
  auto refuse = [fault](std::string_view why) {
    if (fault) *fault = why;
    return false;
  };
  std::size_t o = i / 4 * 3;
  for (; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      std::int8_t d;
      if (c == '=') {
        if (!last || k < 4 - pad) return refuse("padding before the end");
        d = 0;
      } else {
        d = k_reverse[static_cast<unsigned char>(c)];
        if (d < 0) return refuse("invalid symbol");
      }
      v = (v << 6) | static_cast<std::uint32_t>(d);
    }
    if ((last && pad == 1 && (v & 0xFF) != 0) || (last && pad == 2 && (v & 0xFFFF) != 0))
      return refuse("unused bits of the last symbol are not zero");
    out[o++] = static_cast<std::uint8_t>(v >> 16);
    if (!(last && pad == 2)) out[o++] = static_cast<std::uint8_t>(v >> 8);
    if (!(last && pad >= 1)) out[o++] = static_cast<std::uint8_t>(v);
  }
  return true;
}

}  // namespace

bool base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out, std::string_view* fault) {
  if (text.size() % 4 != 0) {
    if (fault) *fault = "length is not a multiple of 4";
    return false;
  }
  if (text.empty()) {
    out.clear();
    return true;
  }
  std::size_t pad = 0;
  if (text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  out.resize(text.size() / 4 * 3 - pad);
  // Every group but the last holds four symbols and no padding: table lookups only. The last
  // group, and the whole text again when a fault shows, go the careful way.
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t* o = out.data();
  const std::size_t body = text.size() - 4;
  std::uint32_t faults = 0;
  for (std::size_t i = 0; i < body; i += 4, o += 3) {
    std::uint32_t v = k_placed0[in[i]] | k_placed1[in[i + 1]] | k_placed2[in[i + 2]] | k_placed3[in[i + 3]];
    faults |= v;
    o[0] = static_cast<std::uint8_t>(v >> 16);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v);
  }
  return decode_groups_checked(text, (faults & k_bad) ? 0 : body, pad, out.data(), fault);
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  if (!base64_decode_into(text, out)) return std::nullopt;
  return out;
}

}  // namespace vemora
