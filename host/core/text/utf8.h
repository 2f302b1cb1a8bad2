#pragma once
#include <string>
#include <string_view>

namespace vemora {

// Appends the code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The next code point of `s` from `i` (advanced past it), or U+FFFD for a byte that does not
// start a valid sequence (then `i` moves by one byte).
char32_t next_code_point(std::string_view s, std::size_t& i);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

}  // namespace vemora
