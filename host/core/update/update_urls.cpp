/*
 * Decides which addresses the updater may fetch from and fills the placeholders of an endpoint.
 * update_url_refusal cuts the address into scheme, authority and host by hand, then applies its
 * rules to the lowercased host. It expects a complete address, so an endpoint has to be filled
 * before it is checked.
 */
#include "core/update/update_urls.h"

#include <cctype>

namespace vemora {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_loopback_v4(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  int first = -1;
  while (start <= host.size()) {
    std::size_t dot = host.find('.', start);
    std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // At most three digits keep `value` at 999 or below, so it cannot overflow.
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    // Leading zeros are refused because some address parsers read them as octal, which would make
    // "010" 8 rather than 10.
    if (value > 255 || (part.size() > 1 && part.front() == '0')) return false;
    if (parts == 0) first = value;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4 && first == 127;
}

}  // namespace

std::optional<std::string> update_url_refusal(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return "not an address: " + std::string(url.substr(0, 200));
  std::string scheme = lower(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The host is cut at the first ':' below. With an '@' let through, "localhost:x@other" would be
  // judged as "localhost" although the host is "other".
  for (char c : authority)
    if (c == '@' || c == '\\' || static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f)
      return "refused address with user information or unusual characters: " + std::string(url.substr(0, 200));
  std::string_view host = authority;
  // An IPv6 host has colons of its own, so it ends at its bracket: "[::1]:8080" gives "[::1]".
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return "malformed address: " + std::string(url.substr(0, 200));
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return "address without a host: " + std::string(url.substr(0, 200));
  std::string h = lower(host);
  // Reserved names never resolve; asking a resolver about them would only leave the machine.
  if (h == "invalid" || h.ends_with(".invalid"))
    return "the update address names a reserved host that does not exist: " + std::string(url.substr(0, 200));
  if (scheme == "https") return std::nullopt;
  if (scheme == "http" && (h == "localhost" || h == "[::1]" || is_loopback_v4(h))) return std::nullopt;
  return "only https addresses are allowed for updates: " + std::string(url.substr(0, 200));
}

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version, std::string_view bundle_type) {
  std::string out(endpoint);
  auto replace = [&out](std::string_view key, std::string_view value) {
    // The search goes on behind the inserted value, so a value that contains its own placeholder
    // cannot loop forever.
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
      out.replace(at, key.size(), value);
  };
  replace("{{target}}", target);
  replace("{{arch}}", arch);
  replace("{{current_version}}", current_version);
  replace("{{bundle_type}}", bundle_type);
  return out;
}

}  // namespace vemora
