/*
 * Flattens a call's JSON extras into a sorted map keyed by lower-case name, skipping values that
 * are not strings.
 */
#include "core/commands/call_headers.h"

#include <cctype>

namespace vemora {

std::map<std::string, std::string> call_headers(const Json& headers) {
  std::map<std::string, std::string> out;
  if (!headers.is_object()) return out;
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) continue;
    std::string lower = name;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Names that differ only in case share one key, so the one iterated last wins.
    out[lower] = value.get<std::string>();
  }
  return out;
}

}  // namespace vemora
