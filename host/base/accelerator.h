#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace vemora {

// Modifier bits of a shortcut; on this host "CommandOrControl" is Control.
enum ShortcutModifier : std::uint8_t {
  k_mod_control = 1 << 0,
  k_mod_alt = 1 << 1,
  k_mod_alt_gr = 1 << 2,
  k_mod_shift = 1 << 3,
  k_mod_super = 1 << 4,
};

// A key combination: modifier bits and one key, named by its keyboard code ("KeyA", "Digit0",
// "F1", "BracketRight" ...).
struct Accelerator {
  std::uint8_t modifiers = 0;
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

// Parses an accelerator text such as "CommandOrControl+Shift+0"; names are case-insensitive,
// modifiers come first and the key last. The failure reads "invalid shortcut \"{text}\": {reason}".
Outcome<Accelerator> parse_accelerator(std::string_view text);

// One spelling per combination, for lookups: "Control+Shift+Digit0".
std::string canonical_text(const Accelerator& accelerator);

// The code names of every key a shortcut may use.
const std::vector<std::string_view>& shortcut_key_codes();

}  // namespace vemora
