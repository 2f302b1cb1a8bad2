#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/reply.h"

namespace vemora {

// An asset as the web view receives it.
struct PageAsset {
  Bytes bytes;
  std::string content_type;
};
// Answers a request path (with query) of the program's own origin from the embedded assets.
using AssetServer = std::function<std::optional<PageAsset>(std::string_view path)>;

}  // namespace vemora
