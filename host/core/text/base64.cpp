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
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += k_alphabet[v >> 18];
    out += k_alphabet[(v >> 12) & 63];
    out += k_alphabet[(v >> 6) & 63];
    out += k_alphabet[v & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out += k_alphabet[v >> 18];
    out += k_alphabet[(v >> 12) & 63];
    out += rest == 2 ? k_alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out) {
  return base64_decode_into(text, out, nullptr);
}

bool base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out, std::string_view* fault) {
  auto refuse = [fault](std::string_view why) {
    if (fault) *fault = why;
    return false;
  };
  if (text.size() % 4 != 0) return refuse("length is not a multiple of 4");
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  out.resize(text.size() / 4 * 3 - pad);
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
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

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  if (!base64_decode_into(text, out)) return std::nullopt;
  return out;
}

}  // namespace vemora
