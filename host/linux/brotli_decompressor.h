#pragma once
#include "ports/decompressor.h"

namespace vemora {

// One whole brotli stream (RFC 7932) per call.
class BrotliDecompressor : public Decompressor {
 public:
  std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream,
                                                      std::size_t plain_size) const override;
};

}  // namespace vemora
