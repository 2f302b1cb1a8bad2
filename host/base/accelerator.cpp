/*
 * Turns shortcut text such as "Ctrl+Shift+A" into modifier bits plus one key code, and back into
 * one canonical spelling. Parsing splits the text at plus signs and looks up each lower-cased
 * part, first among the modifiers and then in a key table that is built on first use. Modifiers
 * may come in any order, but exactly one key has to close the text; any other input gives a
 * failure that quotes it. The table also supplies the list of known key codes.
 */
#include "base/accelerator.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace vemora {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, so each char passes through unsigned char first.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into the caller's text, not a copy, and is valid only as long as that text.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The keys have to be in lower case because the parser lower-cases a part before the lookup. The
// combined names such as "cmdorctrl" mean Control here, while "cmd" and "command" alone mean
// Super. AltGr has a bit of its own, apart from Alt.
const std::map<std::string, std::uint8_t, std::less<>>& modifier_names() {
  static const std::map<std::string, std::uint8_t, std::less<>> names = {
      {"commandorcontrol", k_mod_control}, {"commandorctrl", k_mod_control}, {"cmdorctrl", k_mod_control},
      {"cmdorcontrol", k_mod_control},     {"control", k_mod_control},       {"ctrl", k_mod_control},
      {"command", k_mod_super},            {"cmd", k_mod_super},             {"super", k_mod_super},
      {"meta", k_mod_super},               {"alt", k_mod_alt},               {"option", k_mod_alt},
      {"altgr", k_mod_alt_gr},             {"shift", k_mod_shift},
  };
  return names;
}

// Codes are kept as views, so the text passed as a code must live as long as the table; string
// literals do. Names and aliases are stored as lower-case copies and may come from temporary text.
struct KeyTable {
  std::vector<std::string_view> codes;
  std::map<std::string, std::string_view, std::less<>> by_name;  // lower-case name or alias -> code

  // add("Enter", {"Return"}) stores "enter" and "return", both leading to "Enter". emplace keeps
  // an existing entry, so if two codes claimed one name, the first added would win without notice.
  void add(std::string_view code, std::initializer_list<std::string_view> aliases = {}) {
    codes.push_back(code);
    by_name.emplace(lower(code), code);
    for (auto alias : aliases) by_name.emplace(lower(alias), code);
  }
};

// Codes are the keyboard's physical key names; the aliases are the short names desktop
// frameworks accept for them.
KeyTable make_key_table() {
  static const char* const letters[] = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
                                        "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
                                        "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
  static const char* const digits[] = {"Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
                                       "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
  static const char* const numpad[] = {"Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
                                       "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9"};
  static const char* const functions[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                          "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                          "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
  static const std::string single_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string single_digits = "0123456789";
  static const std::string num_aliases[] = {"Num0", "Num1", "Num2", "Num3", "Num4",
                                            "Num5", "Num6", "Num7", "Num8", "Num9"};
  KeyTable t;
  // For i = 0 the alias is a one-character view of "A", stored as "a", so "a", "A" and "KeyA" all
  // lead to "KeyA".
  for (int i = 0; i < 26; ++i) t.add(letters[i], {std::string_view(&single_letters[i], 1)});
  // A bare "5" means Digit5; the numeric pad's five needs "Num5" or "Numpad5".
  for (int i = 0; i < 10; ++i) t.add(digits[i], {std::string_view(&single_digits[i], 1)});
  for (int i = 0; i < 10; ++i) t.add(numpad[i], {num_aliases[i]});
  for (auto* f : functions) t.add(f);
  t.add("Space");
  t.add("Tab");
  t.add("Enter", {"Return"});
  t.add("Escape", {"Esc"});
  t.add("Backspace");
  t.add("Delete");
  t.add("Insert");
  t.add("Home");
  t.add("End");
  t.add("PageUp");
  t.add("PageDown");
  t.add("ArrowUp", {"Up"});
  t.add("ArrowDown", {"Down"});
  t.add("ArrowLeft", {"Left"});
  t.add("ArrowRight", {"Right"});
  t.add("PrintScreen");
  t.add("ScrollLock");
  t.add("Pause");
  t.add("Backquote", {"`"});
  t.add("Backslash", {"\\"});
  t.add("BracketLeft", {"["});
  t.add("BracketRight", {"]"});
  t.add("Comma", {","});
  t.add("Equal", {"="});
  t.add("Minus", {"-"});
  t.add("Period", {"."});
  t.add("Quote", {"'"});
  t.add("Semicolon", {";"});
  t.add("Slash", {"/"});
  // The plus sign itself can't be an alias, since the parser splits the text there; this key is
  // reached by its spelled-out names.
  t.add("NumpadAdd", {"NumAdd", "NumpadPlus", "NumPlus"});
  t.add("NumpadSubtract", {"NumSubtract", "NumSub"});
  t.add("NumpadMultiply", {"NumMultiply", "NumMult"});
  t.add("NumpadDivide", {"NumDivide", "NumDiv"});
  t.add("NumpadDecimal", {"NumDecimal", "NumDec"});
  t.add("NumpadEnter", {"NumEnter"});
  t.add("AudioVolumeUp", {"VolumeUp"});
  t.add("AudioVolumeDown", {"VolumeDown"});
  t.add("AudioVolumeMute", {"VolumeMute"});
  t.add("MediaPlayPause");
  t.add("MediaStop");
  t.add("MediaTrackNext", {"MediaNextTrack"});
  t.add("MediaTrackPrevious", {"MediaPreviousTrack"});
  return t;
}

const KeyTable& key_table() {
  // Initialization of a local static runs once, even with several threads, and the table stays
  // until the program ends, so views and references into it remain valid.
  static const KeyTable table = make_key_table();
  return table;
}

Outcome<Accelerator> invalid(std::string_view text, const std::string& reason) {
  return Outcome<Accelerator>::failure("invalid shortcut \"" + std::string(text) + "\": " + reason);
}

}  // namespace

Outcome<Accelerator> parse_accelerator(std::string_view text) {
  if (trim(text).empty()) return invalid(text, "it is empty");
  std::vector<std::string_view> parts;
  // "Ctrl + Shift+a" gives the parts "Ctrl", "Shift" and "a", with the blanks around them trimmed.
  // The part after the last plus is pushed before the loop ends, so parts has at least one entry.
  for (std::size_t start = 0;;) {
    std::size_t plus = text.find('+', start);
    parts.push_back(trim(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Accelerator accelerator;
  const auto& modifiers = modifier_names();
  const auto& keys = key_table().by_name;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    // "Ctrl++" splits into "Ctrl" and two empty parts and is rejected here, as is a leading or
    // trailing plus.
    if (part.empty()) return invalid(text, "it has an empty part");
    std::string name = lower(part);
    bool last = i + 1 == parts.size();
    if (auto m = modifiers.find(name); m != modifiers.end()) {
      // "Ctrl+Shift" fails here because its last part is a modifier. Elsewhere the bits are
      // combined with OR, so naming a modifier twice, as in "Ctrl+Control+A", has no further
      // effect.
      if (last) return invalid(text, "it names no key");
      accelerator.modifiers |= m->second;
    } else if (auto k = keys.find(name); k != keys.end()) {
      // This also rejects a second key: "A+B" fails at "A", since it is not the last part.
      if (!last) return invalid(text, "the key \"" + std::string(part) + "\" must come last");
      accelerator.key = std::string(k->second);
    } else {
      // The position decides the wording: "Foo+A" reports an unknown modifier, "Ctrl+Foo" an
      // unknown key.
      return invalid(text, std::string(last ? "unknown key" : "unknown modifier") + " \"" + std::string(part) + "\"");
    }
  }
  // Getting here means the last part was a key, since each other case has returned, so key is set.
  return accelerator;
}

std::string canonical_text(const Accelerator& accelerator) {
  // The fixed order gives equal combinations equal text: "shift+ctrl+a" and "Ctrl+Shift+A" both
  // become "Control+Shift+KeyA". These names are also in modifier_names, so the result can be
  // parsed again.
  static const std::pair<std::uint8_t, const char*> order[] = {{k_mod_control, "Control"}, {k_mod_alt, "Alt"},
                                                               {k_mod_alt_gr, "AltGr"},    {k_mod_shift, "Shift"},
                                                               {k_mod_super, "Super"}};
  std::string out;
  for (auto [bit, name] : order)
    if (accelerator.modifiers & bit) out += std::string(name) + "+";
  return out + accelerator.key;
}

// The codes come in the order in which make_key_table adds them, without aliases.
const std::vector<std::string_view>& shortcut_key_codes() { return key_table().codes; }

}  // namespace vemora
