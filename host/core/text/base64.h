#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

// Standard alphabet, padded.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict and canonical: standard alphabet, length a multiple of 4, padding only at the end,
// no white space, and unused bits of the last symbol zero. Anything else is refused.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The same, into a caller-owned buffer that is resized (no other allocation). False on refusal.
bool base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out);
// The same; on refusal `fault` (when given) tells what is wrong with the text.
bool base64_decode_into(std::string_view text, std::vector<std::uint8_t>& out, std::string_view* fault);

}  // namespace vemora
