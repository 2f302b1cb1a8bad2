#pragma once
#include "ports/random_source.h"

namespace vemora {

// getrandom(2): the kernel's cryptographic random source.
class SystemRandom : public RandomSource {
 public:
  bool fill(std::span<std::uint8_t> out) override;
};

}  // namespace vemora
