/*
 * Lays plain assets out as one block of compressed streams plus an entry table ordered by perfect
 * hash. Contents are first reduced to the distinct ones, then compressed in one call, and only
 * then are offsets known and entries written to their slots. The image owns all its data, and a
 * view of it merely points into it.
 */
#include "core/assets/asset_table_image.h"

#include <map>
#include <set>
#include <stdexcept>

#include "core/text/base64.h"

namespace vemora {

namespace {

bool is_script(std::string_view path) { return path.ends_with(".js") || path.ends_with(".mjs"); }

}  // namespace

AssetTableImage build_asset_table_image(const std::vector<PlainAsset>& assets, const CompressContents& compress,
                                        const Sha256& sha256) {
  std::vector<std::string> paths;
  paths.reserve(assets.size());
  for (const auto& asset : assets) {
    if (asset.path.size() < 2 || asset.path[0] != '/' || asset.path[1] == '/')
      throw std::invalid_argument("asset path must begin with one \"/\": " + asset.path);
    paths.push_back(asset.path);
  }
  // Also rejects duplicate paths, by throwing.
  PerfectHash index = build_perfect_hash(paths);

  // Distinct contents in order of first appearance, and which one each asset has.
  std::map<std::span<const std::uint8_t>, std::size_t,
           decltype([](auto a, auto b) { return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()); })>
      content_ids;
  // The spans point into the bytes of `assets`, so nothing is copied. For contents A, B, A this
  // holds A and B, and content_of becomes 0, 1, 0.
  std::vector<std::span<const std::uint8_t>> contents;
  std::vector<std::size_t> content_of(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    auto [it, added] = content_ids.try_emplace(std::span<const std::uint8_t>(assets[i].bytes), contents.size());
    if (added) contents.push_back(it->first);
    content_of[i] = it->second;
  }

  auto streams = compress(contents);
  // Streams are looked up by content number below, so their count and order must match `contents`.
  if (streams.size() != contents.size()) throw std::logic_error("compressor answered the wrong number of streams");

  AssetTableImage image;
  image.hash_key = index.hash_key;
  image.displacements = std::move(index.displacements);
  image.stream_count = streams.size();
  std::vector<std::uint64_t> offsets;
  for (const auto& stream : streams) {
    // Each offset is the length so far: streams of 10 and 7 bytes start at 0 and 10.
    offsets.push_back(image.streams.size());
    image.streams.insert(image.streams.end(), stream.begin(), stream.end());
  }
  image.entries.resize(assets.size());
  // A set, so that scripts with equal bytes give one digest and the list comes out sorted whatever
  // the asset order.
  std::set<std::string> digests;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    std::size_t c = content_of[i];
    // The slots are a permutation of 0 to n - 1, so each entry is written exactly once.
    image.entries[index.slots[i]] = {assets[i].path, offsets[c], streams[c].size(), assets[i].bytes.size()};
    if (is_script(assets[i].path)) digests.insert("'sha256-" + base64_encode(sha256(assets[i].bytes)) + "'");
  }
  image.script_digests.assign(digests.begin(), digests.end());
  return image;
}

void view_asset_table_image(const AssetTableImage& image, AssetTableView& storage) {
  storage.entries.clear();
  for (const auto& e : image.entries) storage.entries.push_back({e.path, e.offset, e.compressed_size, e.plain_size});
  storage.digests.assign(image.script_digests.begin(), image.script_digests.end());
  // Taken last, because the spans point at the vectors filled above; changing those vectors
  // afterwards could leave the spans dangling.
  storage.data = EmbeddedAssetData{image.hash_key, image.displacements, storage.entries, image.streams, storage.digests};
}

}  // namespace vemora
