#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace vemora {

// Fills "{}" (in order) and "{0}", "{1}" ... (by position) in a message text.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace vemora
