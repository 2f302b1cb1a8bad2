/*
 * Turns the URL of a web-view request into an asset with its content type. The URL is cut to its
 * path before percent escapes are decoded, and the result is tried against the table under several
 * names, ending with the index page.
 */
#include "core/assets/asset_serving.h"

#include "core/assets/content_type.h"

namespace vemora {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" becomes "A", while a trailing "%4" is copied as
    // it stands.
    int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The path part of "scheme://authority/path?query#fragment", or of "/path?query".
std::string_view url_path(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos && url.find_first_of("/?#") > scheme_end) {
    url.remove_prefix(scheme_end + 3);
    auto path_start = url.find_first_of("/?#");
    url.remove_prefix(path_start == std::string_view::npos ? url.size() : path_start);
  }
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

std::string asset_request_path(std::string_view url) {
  std::string path = percent_decode(url_path(url));
  // Slashes go after decoding, so an escaped leading "%2F" is removed too. A path of slashes alone
  // gives npos here, which erases everything.
  path.erase(0, path.find_first_not_of('/'));
  return path.empty() ? "index.html" : path;
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view url) {
  std::string path = asset_request_path(url);
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (!table.contains(candidate)) continue;
    auto bytes = table.get(candidate);
    // An asset that exists but cannot be decompressed ends the search; the index page does not
    // stand in for it.
    if (!bytes) return std::nullopt;
    ServedAsset served{normalise_asset_path(candidate), std::move(*bytes), {}};
    served.content_type = std::string(asset_content_type(served.path, served.bytes));
    return served;
  }
  return std::nullopt;
}

}  // namespace vemora
