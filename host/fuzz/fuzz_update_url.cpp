// A feed or package address from the configuration or a feed: accepted only when it is https, or
// plain http to the loopback, and never with user information in it.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/update/update_urls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view url(reinterpret_cast<const char*>(data), size);
  auto refusal = update_url_refusal(url);
  if (refusal) {
    if (refusal->empty()) std::abort();
  } else {
    std::string lower;
    for (char c : url.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (!lower.starts_with("https://") && !lower.starts_with("http://")) std::abort();
    auto rest = url.substr(url.find("://") + 3);
    if (rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos) std::abort();
  }
  // Placeholders filled with plain values leave no placeholder behind.
  std::string filled = fill_endpoint(url, "linux-x86_64", "x86_64", "0.7.0", "tar.gz");
  if (url.find("{{") == std::string_view::npos && filled != url) std::abort();
  return 0;
}
