#pragma once
#include <memory>

#include "core/assets/embedded_asset_table.h"

namespace vemora {

// The web interface linked into this executable, with the brotli decoder.
std::shared_ptr<const EmbeddedAssetTable> make_embedded_asset_table();

}  // namespace vemora
