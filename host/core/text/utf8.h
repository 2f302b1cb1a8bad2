#pragma once
#include <string>
#include <string_view>

namespace vemora {

// Appends the code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The next code point of `s` from `i` (advanced past it), or U+FFFD for one maximal ill-formed
// subpart (then `i` moves past that subpart), as the Unicode standard recommends: "\xE4\xB8"
// gives one U+FFFD, not two.
char32_t next_code_point(std::string_view s, std::size_t& i);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 with every ill-formed sequence replaced by one U+FFFD per maximal subpart.
std::string utf8_lossy(std::string_view bytes);

// The White_Space property of Unicode.
bool is_unicode_whitespace(char32_t c);

}  // namespace vemora
