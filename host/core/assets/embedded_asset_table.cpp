/*
 * Looks assets up by path in a packed table and decompresses them on request. Paths are normalised
 * first, then hashed to the single slot that could hold them. The table holds views only, so the
 * memory behind them must outlive it.
 */
#include "core/assets/embedded_asset_table.h"

#include <algorithm>
#include <stdexcept>

namespace vemora {

std::string normalise_asset_path(std::string_view path) {
  // For an empty path or one of slashes alone, npos is capped to the size and the result is "/".
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  std::string out;
  out.reserve(path.size() + 1);
  out += '/';
  out += path;
  return out;
}

EmbeddedAssetTable::EmbeddedAssetTable(EmbeddedAssetData data, std::shared_ptr<const Decompressor> decompressor)
    : data_(data), decompressor_(std::move(decompressor)) {
  if (!decompressor_) throw std::invalid_argument("asset table without a decompressor");
  // Without displacements a lookup would take a remainder by zero.
  if (!data_.entries.empty() && data_.displacements.empty())
    throw std::invalid_argument("asset table without an index");
  // Subtracting after the offset check avoids the overflow that offset + compressed_size could
  // have. With 100 stream bytes, an entry at 90 of size 20 fails because 20 > 10.
  for (const auto& entry : data_.entries)
    if (entry.offset > data_.streams.size() || entry.compressed_size > data_.streams.size() - entry.offset)
      throw std::invalid_argument("asset stream of " + std::string(entry.path) + " lies outside the table");
}

const EmbeddedAssetEntry* EmbeddedAssetTable::find(std::string_view normalised) const {
  if (data_.entries.empty()) return nullptr;
  std::size_t slot = perfect_hash_slot(data_.hash_key, data_.displacements, data_.entries.size(), normalised);
  const EmbeddedAssetEntry& entry = data_.entries[slot];
  // The hash yields a slot for any text, known or not, so only this comparison tells whether the
  // path is in the table.
  return entry.path == normalised ? &entry : nullptr;
}

bool EmbeddedAssetTable::contains(std::string_view path) const {
  return find(normalise_asset_path(path)) != nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get(std::string_view path) const {
  const EmbeddedAssetEntry* entry = find(normalise_asset_path(path));
  if (!entry) return std::nullopt;
  // Within bounds, because the constructor checked every entry.
  auto stream = data_.streams.subspan(entry->offset, entry->compressed_size);
  return decompressor_->decompress(stream, entry->plain_size);
}

std::vector<std::string> EmbeddedAssetTable::paths() const {
  std::vector<std::string> out;
  out.reserve(data_.entries.size());
  for (const auto& entry : data_.entries) out.emplace_back(entry.path);
  // Entries stand in hash order, which means nothing to a reader.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vemora
