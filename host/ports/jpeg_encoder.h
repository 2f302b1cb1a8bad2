#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

// Compresses packed R, G, B rows (top to bottom) as one baseline JFIF file: version 1.02, 4:4:4,
// quality 60 with the standard quantisation and Huffman tables. The encoder's text on failure.
class JpegEncoder {
 public:
  virtual ~JpegEncoder() = default;
  virtual Outcome<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                    std::uint32_t height) = 0;
};

}  // namespace vemora
