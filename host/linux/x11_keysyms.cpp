/*
 * Translates key code names such as "KeyA" into X11 keysym numbers through one lookup table. The
 * table is built during the first lookup and only read afterwards. Names must match exactly, case
 * included, and a name outside the table gives nothing instead of a substitute.
 */
#include "linux/x11_keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <map>
#include <string>

namespace vemora {

namespace {

// The transparent std::less<> lets x11_keysym_for search with a string_view without building a
// std::string first.
std::map<std::string, std::uint32_t, std::less<>> make_table() {
  std::map<std::string, std::uint32_t, std::less<>> t;
  // Letters by their unshifted keysym, so the grab needs no Shift of its own.
  for (int i = 0; i < 26; ++i) t[std::string("Key") + static_cast<char>('A' + i)] = XK_a + i;
  // Both digit blocks are consecutive keysyms, so adding i works: Digit7 is 0x30 + 7 = 0x37,
  // Numpad7 is 0xffb0 + 7 = 0xffb7.
  for (int i = 0; i < 10; ++i) {
    t["Digit" + std::to_string(i)] = XK_0 + i;
    t["Numpad" + std::to_string(i)] = XK_KP_0 + i;
  }
  // Names count from 1 but offsets from 0, so i = 23 gives F24 as XK_F1 + 23.
  for (int i = 0; i < 24; ++i) t["F" + std::to_string(i + 1)] = XK_F1 + i;
  const std::pair<const char*, std::uint32_t> named[] = {
      {"Space", XK_space},
      {"Tab", XK_Tab},
      {"Enter", XK_Return},
      {"Escape", XK_Escape},
      {"Backspace", XK_BackSpace},
      {"Delete", XK_Delete},
      {"Insert", XK_Insert},
      {"Home", XK_Home},
      {"End", XK_End},
      {"PageUp", XK_Prior},
      {"PageDown", XK_Next},
      {"ArrowUp", XK_Up},
      {"ArrowDown", XK_Down},
      {"ArrowLeft", XK_Left},
      {"ArrowRight", XK_Right},
      {"PrintScreen", XK_Print},
      {"ScrollLock", XK_Scroll_Lock},
      {"Pause", XK_Pause},
      {"Backquote", XK_grave},
      {"Backslash", XK_backslash},
      {"BracketLeft", XK_bracketleft},
      {"BracketRight", XK_bracketright},
      {"Comma", XK_comma},
      {"Equal", XK_equal},
      {"Minus", XK_minus},
      {"Period", XK_period},
      {"Quote", XK_apostrophe},
      {"Semicolon", XK_semicolon},
      {"Slash", XK_slash},
      {"NumpadAdd", XK_KP_Add},
      {"NumpadSubtract", XK_KP_Subtract},
      {"NumpadMultiply", XK_KP_Multiply},
      {"NumpadDivide", XK_KP_Divide},
      {"NumpadDecimal", XK_KP_Decimal},
      {"NumpadEnter", XK_KP_Enter},
      {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
      {"AudioVolumeDown", XF86XK_AudioLowerVolume},
      {"AudioVolumeMute", XF86XK_AudioMute},
      {"MediaPlayPause", XF86XK_AudioPlay},
      {"MediaStop", XF86XK_AudioStop},
      {"MediaTrackNext", XF86XK_AudioNext},
      {"MediaTrackPrevious", XF86XK_AudioPrev},
  };
  // A code listed twice would silently keep the later keysym.
  for (auto [code, keysym] : named) t[code] = keysym;
  return t;
}

}  // namespace

std::optional<std::uint32_t> x11_keysym_for(std::string_view key_code) {
  // A function-local static is initialised once even when several threads call first.
  static const auto table = make_table();
  auto it = table.find(key_code);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace vemora
