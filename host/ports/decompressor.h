#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vemora {

// Turns one compressed stream of the embedded asset table back into its plain bytes.
class Decompressor {
 public:
  virtual ~Decompressor() = default;
  // The plain bytes, which must be exactly `plain_size` long; nothing for a damaged stream or
  // one of another length.
  virtual std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream,
                                                              std::size_t plain_size) const = 0;
};

}  // namespace vemora
