#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "core/assets/perfect_hash.h"

namespace vemora {

// One asset: its path ("/index.html") and where its compressed stream lies. Entries with the
// same content point at the same stream.
struct EmbeddedAssetEntry {
  std::string_view path;
  std::uint64_t offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t plain_size = 0;
};

// The packed table as the build lays it out: entries stand at their perfect-hash slots.
struct EmbeddedAssetData {
  std::uint64_t hash_key = 0;
  std::span<const HashDisplacement> displacements;
  std::span<const EmbeddedAssetEntry> entries;
  std::span<const std::uint8_t> streams;
  // Content-security-policy source expressions of the scripts, "'sha256-<base64>'".
  std::span<const std::string_view> script_digests;
};

}  // namespace vemora
