#pragma once
#include <string>
#include <string_view>

namespace vemora {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 with every ill-formed sequence replaced by one U+FFFD per maximal subpart,
// as the Unicode standard recommends ("\xE4\xB8" gives one U+FFFD, not two).
std::string utf8_lossy(std::string_view bytes);

// The White_Space property of Unicode.
bool is_unicode_whitespace(char32_t c);

// Decodes the well-formed UTF-8 code point at `i` and moves past it. Only for valid input.
char32_t next_valid_code_point(std::string_view utf8, std::size_t& i);

}  // namespace vemora
