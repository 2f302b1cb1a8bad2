#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace vemora {

// The content type of an asset: from its leading bytes when they identify a binary format,
// otherwise from the extension of its path; "application/octet-stream" when neither tells.
std::string_view asset_content_type(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace vemora
