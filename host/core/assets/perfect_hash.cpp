/*
 * Builds and queries a minimal perfect hash. Building groups the keys into buckets and searches,
 * bucket by bucket, for a displacement pair that sends all its keys to free slots; if a bucket
 * cannot be placed, everything restarts with another hash key. A lookup repeats the same hash and
 * applies the stored pair, so any change to the hashing or slot formula invalidates tables already
 * built.
 */
#include "core/assets/perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

namespace vemora {

namespace {

// Keys per bucket on average; small buckets keep the search for displacements short.
constexpr std::size_t k_bucket_load = 5;
constexpr int k_hash_key_attempts = 64;

// Each step can be inverted, so different inputs never give the same output.
std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

struct KeyHash {
  std::uint32_t bucket, f1, f2;
};

KeyHash hash_key_text(std::uint64_t hash_key, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ hash_key;
  // Reading bytes as unsigned gives the same hash whether plain char is signed or not. The
  // multiplication wraps modulo 2^64.
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  std::uint64_t a = mix64(h ^ mix64(hash_key + key.size()));
  std::uint64_t b = mix64(a + 0x9e3779b97f4a7c15ULL);
  // Bucket and f1 are the two halves of `a`, while f2 comes from a second mixing.
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

// Rounds up, so 11 keys get 3 buckets and a single key still gets one.
std::size_t bucket_count(std::size_t keys) { return (keys + k_bucket_load - 1) / k_bucket_load; }

std::size_t displaced_slot(const KeyHash& h, HashDisplacement d, std::size_t size) {
  // The sum fits 64 bits even when all four values are at their 32-bit maximum. With f1 = 10, f2 =
  // 4, d1 = 2, d2 = 3 and size 7 it is 27, giving slot 6. d2 shifts all keys of a bucket alike; d1
  // changes the distances between them.
  return static_cast<std::size_t>((std::uint64_t{d.d2} + std::uint64_t{h.f1} * d.d1 + h.f2) % size);
}

bool try_hash_key(std::uint64_t hash_key, std::span<const std::string> keys, PerfectHash& out) {
  const std::size_t n = keys.size();
  const std::size_t buckets = bucket_count(n);
  std::vector<KeyHash> hashes(n);
  std::vector<std::vector<std::size_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) {
    hashes[i] = hash_key_text(hash_key, keys[i]);
    members[hashes[i].bucket % buckets].push_back(i);
  }
  std::vector<std::size_t> order(buckets);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets need several free slots at once, so they go first while the table is still
  // empty. The stable sort keeps ties in bucket order, which makes the result repeatable.
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });

  constexpr std::size_t k_free = SIZE_MAX;
  std::vector<std::size_t> owner(n, k_free);
  // Slots tried for the current bucket carry the current generation, so nothing is cleared.
  std::vector<std::size_t> tried(n, 0);
  std::size_t generation = 0;
  std::vector<HashDisplacement> displacements(buckets);
  std::vector<std::size_t> slots(n);

  for (std::size_t bucket : order) {
    const auto& keys_here = members[bucket];
    if (keys_here.empty()) continue;
    bool placed = false;
    // Values from n upwards would repeat the same slots modulo n. A bucket with one key always
    // succeeds, as d2 alone reaches every slot.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        // Raised before use, so the initial 0 in `tried` never counts as a match.
        ++generation;
        bool fits = true;
        for (std::size_t key : keys_here) {
          std::size_t slot = displaced_slot(hashes[key], {d1, d2}, n);
          // A slot is refused if an earlier bucket owns it or another key of this bucket has just
          // taken it.
          if (owner[slot] != k_free || tried[slot] == generation) {
            fits = false;
            break;
          }
          tried[slot] = generation;
          slots[key] = slot;
        }
        if (!fits) continue;
        // Slots are claimed only once the whole bucket fits, so a failed try leaves `owner`
        // untouched.
        for (std::size_t key : keys_here) owner[slots[key]] = key;
        displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  out = PerfectHash{hash_key, std::move(displacements), std::move(slots)};
  return true;
}

}  // namespace

std::size_t perfect_hash_slot(std::uint64_t hash_key, std::span<const HashDisplacement> displacements,
                              std::size_t size, std::string_view key) {
  KeyHash h = hash_key_text(hash_key, key);
  return displaced_slot(h, displacements[h.bucket % displacements.size()], size);
}

PerfectHash build_perfect_hash(std::span<const std::string> keys) {
  // Equal keys hash alike under every hash key, so no attempt could separate them.
  std::unordered_set<std::string_view> seen;
  for (const auto& key : keys)
    if (!seen.insert(key).second) throw std::invalid_argument("duplicate key in perfect hash: " + key);

  PerfectHash result;
  // No keys give no displacements, and perfect_hash_slot must not be called with such an index.
  if (keys.empty()) return result;
  std::uint64_t hash_key = 0x243f6a8885a308d3ULL;
  for (int attempt = 0; attempt < k_hash_key_attempts; ++attempt) {
    if (try_hash_key(hash_key, keys, result)) return result;
    // The next hash key is derived from the last one, not drawn at random, so builds are
    // repeatable.
    hash_key = mix64(hash_key + 0x9e3779b97f4a7c15ULL);
  }
  throw std::runtime_error("no perfect hash found for " + std::to_string(keys.size()) + " keys");
}

}  // namespace vemora
