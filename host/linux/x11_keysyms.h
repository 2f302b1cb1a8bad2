#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vemora {

// The X11 keysym that a shortcut's key code ("KeyA", "Digit0", "BracketRight" ...) stands for.
std::optional<std::uint32_t> x11_keysym_for(std::string_view key_code);

}  // namespace vemora
