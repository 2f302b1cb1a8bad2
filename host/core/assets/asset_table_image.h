#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/embedded_asset_data.h"

namespace vemora {

struct PlainAsset {
  std::string path;  // "/index.html"
  std::vector<std::uint8_t> bytes;
};

// The asset table as the packer lays it out, before it becomes generated source and data.
struct AssetTableImage {
  struct Entry {
    std::string path;
    std::uint64_t offset = 0, compressed_size = 0, plain_size = 0;
  };
  std::uint64_t hash_key = 0;
  std::vector<HashDisplacement> displacements;
  std::vector<Entry> entries;  // at their slots
  std::vector<std::uint8_t> streams;
  std::size_t stream_count = 0;
  std::vector<std::string> script_digests;
};

// Compresses each distinct content; answers one stream per content, in the same order.
using CompressContents = std::function<std::vector<std::vector<std::uint8_t>>(
    const std::vector<std::span<const std::uint8_t>>& contents)>;
using Sha256 = std::function<std::array<std::uint8_t, 32>(std::span<const std::uint8_t>)>;

// Identical contents share one stream; scripts (".js", ".mjs") get a digest each. Paths must
// begin with exactly one "/" and be distinct (std::invalid_argument otherwise).
AssetTableImage build_asset_table_image(const std::vector<PlainAsset>& assets, const CompressContents& compress,
                                        const Sha256& sha256);

// A view of `image` for EmbeddedAssetTable, kept in `storage`; both must outlive the table.
struct AssetTableView {
  std::vector<EmbeddedAssetEntry> entries;
  std::vector<std::string_view> digests;
  EmbeddedAssetData data;
};
void view_asset_table_image(const AssetTableImage& image, AssetTableView& storage);

}  // namespace vemora
