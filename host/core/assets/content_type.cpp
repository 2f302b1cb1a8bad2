/*
 * Chooses a content type in two steps, first by comparing the leading bytes with known signatures,
 * then by looking up the path's extension. Bytes come first, so a PNG stored under a ".txt" name
 * is still served as an image. An empty view means "not known" between the steps, and the returned
 * views refer to string literals, so they stay valid.
 */
#include "core/assets/content_type.h"

#include <algorithm>
#include <array>
#include <string>

namespace vemora {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  // The size check comes first, so content shorter than the prefix is never read past its end.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string_view type_from_leading_bytes(std::span<const std::uint8_t> b) {
  if (starts_with(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
  if (starts_with(b, {'w', 'O', 'F', '2'})) return "application/font-woff";
  if (starts_with(b, {0x00, 0x01, 0x00, 0x00, 0x00})) return "application/font-sfnt";
  // An ID3 tag, or an MPEG audio frame header without one.
  if (starts_with(b, {'I', 'D', '3'}) || starts_with(b, {0xFF, 0xFB}) || starts_with(b, {0xFF, 0xF3}) ||
      starts_with(b, {0xFF, 0xF2}))
    return "audio/mpeg";
  return {};
}

std::string_view type_from_extension(std::string_view path) {
  // Without a "/", rfind gives npos and adding 1 wraps to 0, which keeps the whole path. Cutting
  // to the last segment keeps a dot in a directory name from passing as an extension.
  auto name = path.substr(std::min(path.rfind('/') + 1, path.size()));
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  // "/app.min.JS" gives "js". The unsigned char parameter matters, since tolower is undefined for
  // negative values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> k_types{{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"css", "text/css"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"ico", "image/vnd.microsoft.icon"},
  }};
  for (const auto& [extension, type] : k_types)
    if (ext == extension) return type;
  return {};
}

}  // namespace

std::string_view asset_content_type(std::string_view path, std::span<const std::uint8_t> bytes) {
  if (auto type = type_from_leading_bytes(bytes); !type.empty()) return type;
  if (auto type = type_from_extension(path); !type.empty()) return type;
  return "application/octet-stream";
}

}  // namespace vemora
