#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vemora {

// The compact JSON text of `value`, byte for byte what dump(-1, ' ', false, replace) writes
// (invalid UTF-8 becomes U+FFFD), but a string that needs no escaping (printable ASCII only,
// as base64 audio is) is copied whole instead of character by character.
std::string json_text(const nlohmann::ordered_json& value);

}  // namespace vemora
