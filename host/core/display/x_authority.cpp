/*
 * Walks the binary entries of an Xauthority file from front to back until one fits the display.
 * Reader consumes the bytes it returns and turns ok to false at the first short read, after which
 * its fields come back empty. find_x_cookie therefore tests ok once per entry, before it compares
 * any field.
 */
#include "core/display/x_authority.h"

#include <cstdint>

namespace vemora {

namespace {

constexpr std::uint16_t k_family_wild = 0xFFFF;

struct Reader {
  std::string_view rest;
  bool ok = true;

  std::uint16_t u16() {
    if (rest.size() < 2) {
      ok = false;
      return 0;
    }
    // High byte first: bytes 0x01 0x02 give 258. The casts to unsigned char keep a byte of 0x80 or
    // more from turning negative and spoiling the result.
    auto value = static_cast<std::uint16_t>(static_cast<unsigned char>(rest[0]) << 8 | static_cast<unsigned char>(rest[1]));
    rest.remove_prefix(2);
    return value;
  }
  std::string_view field() {
    std::uint16_t size = u16();
    if (!ok || rest.size() < size) {
      ok = false;
      return {};
    }
    auto value = rest.substr(0, size);
    rest.remove_prefix(size);
    return value;
  }
};

}  // namespace

std::optional<XAuthorization> find_x_cookie(std::string_view file, std::string_view number) {
  Reader in{file};
  while (!in.rest.empty()) {
    std::uint16_t family = in.u16();
    in.field();  // address: every entry of ours is for this machine
    auto entry_number = in.field();
    auto name = in.field();
    auto data = in.field();
    if (!in.ok) return std::nullopt;
    if (name == "MIT-MAGIC-COOKIE-1" && (family == k_family_wild || entry_number == number))
      return XAuthorization{std::string(name), std::string(data)};
  }
  return std::nullopt;
}

}  // namespace vemora
