/*
 * Converts text between UTF-8 and UTF-16, reads logs in either encoding and decides whether the
 * machine is ARM64. A log's first two bytes choose its decoder; wide_text turns its units into
 * bytes so that it shares the UTF-16 decoder with the logs. Malformed text is replaced, not
 * rejected.
 */
#include "core/elevation/elevated_scripts.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "core/text/utf8.h"

namespace vemora {

namespace {

// Low byte first, the order in which utf16le_text reads the bytes back.
void append_unit(std::vector<std::uint8_t>& out, char16_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string utf16le_text(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  std::size_t units = count / 2;
  auto unit = [&](std::size_t k) { return static_cast<char16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
  for (std::size_t k = 0; k < units; ++k) {
    char16_t u = unit(k);
    if (is_high_surrogate(u) && k + 1 < units && is_low_surrogate(unit(k + 1))) {
      // Joins a pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // U+1F600.
      char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      append_utf8(out, c);
      // The low half was used together with the high one, so step over it.
      ++k;
    } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
      // Only this unit is replaced; the one after it is still decoded on its own.
      append_utf8(out, U'\uFFFD');
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::u16string to_wide(std::string_view text) {
  std::u16string out;
  // UTF-16 needs no more units than UTF-8 needs bytes; the extra one is for the closing 0.
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code_point(text, i);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits give D83D, the lower ten
      // DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  // This 0 is part of the string, so size() counts it.
  out += u'\0';
  return out;
}

std::string wide_text(std::u16string_view units) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) append_unit(bytes, u);
  return utf16le_text(bytes.data(), bytes.size());
}

std::string log_bytes_text(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16le_text(bytes.data() + 2, bytes.size() - 2);
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string read_log_text(const std::string& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return log_bytes_text(bytes);
  } catch (const std::exception&) {
    return {};  // a folder or an unreadable file reads as no log
  }
}

bool env_is_arm64(Environment& environment, const std::string& name) {
  auto value = environment.get(name);
  // Text that the lossy conversion would change is not valid UTF-8 and does not match.
  if (!value || utf8_lossy(*value) != *value || value->size() != 5) return false;
  static constexpr std::string_view k_arm64 = "ARM64";
  for (std::size_t i = 0; i < k_arm64.size(); ++i) {
    char c = (*value)[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != k_arm64[i]) return false;
  }
  return true;
}

bool is_arm64(const std::optional<std::string>& native_machine, Environment& environment) {
  // A reported machine settles the matter, also when it is another processor; the variables count
  // only without one.
  if (native_machine) return *native_machine == "aarch64" || *native_machine == "arm64";
  // Under WOW64, PROCESSOR_ARCHITECTURE names the emulated processor and PROCESSOR_ARCHITEW6432
  // the native one, so both are asked.
  return env_is_arm64(environment, "PROCESSOR_ARCHITEW6432") || env_is_arm64(environment, "PROCESSOR_ARCHITECTURE");
}

}  // namespace vemora
