/*
 * Builds an asset table over the packed data with a decompressor of its own; each call makes
 * another table, so callers should share the returned pointer.
 */
#include "assets/embedded_assets.h"

#include "assets/packed_asset_data.h"
#include "linux/brotli_decompressor.h"

namespace vemora {

std::shared_ptr<const EmbeddedAssetTable> make_embedded_asset_table() {
  return std::make_shared<const EmbeddedAssetTable>(packed_asset_data(), std::make_shared<BrotliDecompressor>());
}

}  // namespace vemora
