#pragma once
#include <string>
#include <string_view>

namespace vemora {

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

}  // namespace vemora
