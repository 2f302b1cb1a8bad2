#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// Why a feed or package address may not be fetched, or nothing when it may: only https, except
// plain http to a loopback address (127.0.0.0/8, [::1], localhost) where the test stand-ins live.
// Addresses with user information or backslashes in the authority, and hosts under the reserved
// ".invalid" (the placeholder of builds without a storage host), are refused outright.
std::optional<std::string> update_url_refusal(std::string_view url);

// The endpoint with its placeholders filled: {{target}}, {{arch}}, {{current_version}},
// {{bundle_type}}.
std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version, std::string_view bundle_type);

}  // namespace vemora
