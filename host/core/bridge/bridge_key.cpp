#include "core/bridge/bridge_key.h"

#include <array>
#include <cstdint>

#include "core/bridge/z85.h"

namespace vemora {

std::string make_bridge_key(RandomSource& random) {
  std::array<std::uint8_t, k_bridge_key_bytes> bytes{};
  if (!random.fill(bytes)) return {};
  return *z85_encode(bytes);
}

bool bridge_key_equals(std::string_view expected, std::string_view given) {
  // Length is public (always 20); only the contents are compared in constant time.
  if (expected.size() != given.size()) return false;
  volatile unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff = diff | static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace vemora
