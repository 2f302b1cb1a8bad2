#pragma once
#include <cstdint>
#include <span>

namespace vemora {

// The operating system's cryptographic random source.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills all of `out`; returns false when the source failed.
  virtual bool fill(std::span<std::uint8_t> out) = 0;
};

}  // namespace vemora
