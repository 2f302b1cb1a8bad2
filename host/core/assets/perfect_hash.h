#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

// Hash and displace: every key hashes to a bucket, and the bucket's displacement pair moves its
// keys to free slots, so that n keys fill exactly n slots.
struct HashDisplacement {
  std::uint32_t d1 = 0, d2 = 0;
};

// The slot of `key` among `size` slots (size > 0, one displacement pair per bucket).
std::size_t perfect_hash_slot(std::uint64_t hash_key, std::span<const HashDisplacement> displacements,
                              std::size_t size, std::string_view key);

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<HashDisplacement> displacements;
  std::vector<std::size_t> slots;  // the slot of each key, in the order the keys were given
};

// Deterministic: the same keys give the same index. Throws std::invalid_argument for duplicate
// keys and std::runtime_error if no hash key works.
PerfectHash build_perfect_hash(std::span<const std::string> keys);

}  // namespace vemora
