#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/embedded_asset_table.h"

namespace vemora {

// The table path a web-view request names: the URL's path (a full URL or just its path part)
// without query and fragment, percent escapes decoded, leading "/" removed; "" is "index.html".
std::string asset_request_path(std::string_view url);

struct ServedAsset {
  std::string path;  // the table path that answered, "/login.html"
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// Answers a request with the first asset that exists of: the path, the path + ".html", the
// path + "/index.html", "index.html". Nothing when none exists or its stream is damaged.
std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view url);

}  // namespace vemora
