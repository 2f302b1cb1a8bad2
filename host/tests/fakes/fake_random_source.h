/*
 * Fills buffers from one script whose position carries over between calls: with bytes 1, 2, 3 a
 * fill of two gives 1, 2 and the next gives 3, 1. An empty script gives zeros.
 */
#pragma once
#include <algorithm>
#include <vector>

#include "ports/random_source.h"

namespace vemora {

// Hands out the scripted bytes (cycling), or fails.
class FakeRandomSource : public RandomSource {
 public:
  explicit FakeRandomSource(std::vector<std::uint8_t> bytes, bool fails = false)
      : bytes_(std::move(bytes)), fails_(fails) {}
  bool fill(std::span<std::uint8_t> out) override {
    if (fails_) return false;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes_.empty() ? 0 : bytes_[(next_ + i) % bytes_.size()];
    next_ += out.size();
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  bool fails_;
  std::size_t next_ = 0;
};

}  // namespace vemora
