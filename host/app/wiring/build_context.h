#pragma once
#include "base/generated_context.h"
#include "core/bridge/channel_endpoint.h"

namespace vemora {

// The start-up record: configuration, allowed-operation set, default icon and the embedded assets.
GeneratedContext build_context();

// Serves the web view's requests from the embedded assets of `context`.
AssetServer asset_server(const GeneratedContext& context);

}  // namespace vemora
