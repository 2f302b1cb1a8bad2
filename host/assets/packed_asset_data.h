#pragma once
#include "core/assets/embedded_asset_data.h"

namespace vemora {

// The table the packer generated from the web export at build time.
const EmbeddedAssetData& packed_asset_data();

}  // namespace vemora
