#pragma once
#include <string>
#include <string_view>

#include "ports/random_source.h"

namespace vemora {

inline constexpr std::size_t k_bridge_key_bytes = 16;

// 16 random bytes as 20 Z85 characters; empty when the random source failed.
std::string make_bridge_key(RandomSource& random);

// Compares without an early exit, so the time taken does not tell how much of a guess matched.
bool bridge_key_equals(std::string_view expected, std::string_view given);

}  // namespace vemora
