#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/embedded_asset_data.h"
#include "ports/decompressor.h"

namespace vemora {

// "/" followed by the path without its leading slashes.
std::string normalise_asset_path(std::string_view path);

// The web interface, compressed, read-only. Nothing is kept decompressed.
class EmbeddedAssetTable {
 public:
  // Throws std::invalid_argument when an entry's stream lies outside `data.streams` or the
  // index does not cover the entries.
  EmbeddedAssetTable(EmbeddedAssetData data, std::shared_ptr<const Decompressor> decompressor);

  // The asset's bytes, decompressed anew into a buffer the caller owns; nothing when the
  // path is not in the table (or its stream is damaged).
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
  bool contains(std::string_view path) const;

  std::size_t size() const { return data_.entries.size(); }
  std::vector<std::string> paths() const;  // sorted
  std::span<const std::string_view> script_digests() const { return data_.script_digests; }

 private:
  const EmbeddedAssetEntry* find(std::string_view normalised) const;

  EmbeddedAssetData data_;
  std::shared_ptr<const Decompressor> decompressor_;
};

}  // namespace vemora
