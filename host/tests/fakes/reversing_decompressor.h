#pragma once
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_table_image.h"
#include "core/assets/embedded_asset_table.h"
#include "ports/decompressor.h"

namespace vemora {

// Stands in for brotli: a stream is its plain bytes reversed, so a table that handed out its
// streams unchanged would answer the wrong bytes. Streams listed as damaged do not decode.
class ReversingDecompressor : public Decompressor {
 public:
  explicit ReversingDecompressor(std::set<std::vector<std::uint8_t>> damaged = {}) : damaged_(std::move(damaged)) {}
  std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream,
                                                      std::size_t plain_size) const override {
    std::vector<std::uint8_t> plain(stream.rbegin(), stream.rend());
    if (damaged_.count(std::vector<std::uint8_t>(stream.begin(), stream.end())) || plain.size() != plain_size)
      return std::nullopt;
    return plain;
  }

  static std::vector<std::vector<std::uint8_t>> compress(const std::vector<std::span<const std::uint8_t>>& contents) {
    std::vector<std::vector<std::uint8_t>> out;
    for (auto c : contents) out.emplace_back(c.rbegin(), c.rend());
    return out;
  }

 private:
  std::set<std::vector<std::uint8_t>> damaged_;
};

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

using AssetFiles = std::vector<std::pair<std::string, std::string>>;

// A table built the way the packer builds one, over the reversing stand-in.
struct TestAssetTable {
  AssetTableImage image;
  AssetTableView view;
  std::unique_ptr<EmbeddedAssetTable> table;

  explicit TestAssetTable(const AssetFiles& files,
                          std::set<std::string> damaged_contents = {}) {
    std::vector<PlainAsset> assets;
    for (const auto& [path, content] : files) assets.push_back({path, bytes_of(content)});
    image = build_asset_table_image(assets, ReversingDecompressor::compress, [](std::span<const std::uint8_t> b) {
      std::array<std::uint8_t, 32> digest{};
      std::copy_n(b.begin(), std::min<std::size_t>(b.size(), 32), digest.begin());
      return digest;
    });
    view_asset_table_image(image, view);
    std::set<std::vector<std::uint8_t>> damaged;
    for (const auto& content : damaged_contents) damaged.insert({content.rbegin(), content.rend()});
    table = std::make_unique<EmbeddedAssetTable>(view.data, std::make_shared<ReversingDecompressor>(damaged));
  }
};

}  // namespace vemora
