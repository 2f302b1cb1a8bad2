/*
 * Classifies and names programs by their executable names. Two fixed tables hold the system
 * programs to leave out and the display names of well-known ones, and the helpers bring names into
 * the form those tables use. unicode_lower suits whole file names, while ascii_lower touches only
 * A to Z.
 */
#include "core/consumers/known_apps.h"

#include <array>
#include <locale>
#include <stdexcept>
#include <utility>

#include "core/text/utf8.h"

namespace vemora {

namespace {

// Entries must be in lower case, since they are compared exactly with names the consumer scan has
// already lowered. The array size must equal the number of entries: a spare slot would be an empty
// view and match an empty name.
constexpr std::array<std::string_view, 10> k_system_process_exclusions = {
    "audiodg.exe",   "svchost.exe",     "explorer.exe",         "systemsettings.exe",
    "searchhost.exe", "shellexperiencehost.exe", "startmenuexperiencehost.exe", "rundll32.exe",
    "speechruntime.exe", "taskmgr.exe",
};

// Windows executables first, then the names the same programs run under on Linux (the last
// part of /proc/<pid>/exe, or the kernel's 15-character name when that link is hidden).
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> k_known_app_names = {{
    {"chrome.exe", "Google Chrome"},
    {"msedge.exe", "Microsoft Edge"},
    {"firefox.exe", "Mozilla Firefox"},
    {"brave.exe", "Brave"},
    {"arc.exe", "Arc"},
    {"opera.exe", "Opera"},
    {"ms-teams.exe", "Microsoft Teams"},
    {"teams.exe", "Microsoft Teams"},
    {"zoom.exe", "Zoom"},
    {"webex.exe", "Webex"},
    {"webexmta.exe", "Webex"},
    {"ciscocollabhost.exe", "Webex"},
    {"slack.exe", "Slack"},
    {"discord.exe", "Discord"},
    {"chrome", "Google Chrome"},
    {"google-chrome", "Google Chrome"},
    {"chromium", "Chromium"},
    {"chromium-browser", "Chromium"},
    {"chromium-browse", "Chromium"},  // the kernel's name of "chromium-browser"
    {"firefox", "Mozilla Firefox"},
    {"firefox-esr", "Mozilla Firefox"},
    {"firefox-bin", "Mozilla Firefox"},
    {"zoom", "Zoom"},
    {"slack", "Slack"},
    {"teams", "Microsoft Teams"},
    {"teams-for-linux", "Microsoft Teams"},
    {"discord", "Discord"},
}};

// The locale is looked up once and never freed, so the facet pointer stays valid until the program
// ends. Null means the system has no such locale.
const std::ctype<wchar_t>* unicode_ctype() {
  static const std::locale* locale = [] () -> const std::locale* {
    try {
      return new std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return nullptr;  // without it only ASCII letters are lowered
    }
  }();
  return locale ? &std::use_facet<std::ctype<wchar_t>>(*locale) : nullptr;
}

}  // namespace

bool is_excluded_system_process(std::string_view app_id) {
  for (auto name : k_system_process_exclusions)
    if (name == app_id) return true;
  return false;
}

// "Chrome.EXE" is lowered to "chrome.exe" and gives "Google Chrome". The view returned points at a
// literal, so it does not depend on app_id.
std::optional<std::string_view> known_app_name(std::string_view app_id) {
  auto lower = ascii_lower(app_id);
  for (auto [exe, name] : k_known_app_names)
    if (exe == lower) return name;
  return std::nullopt;
}

std::string without_exe_suffix(std::string_view app_id) {
  constexpr std::string_view suffix = ".exe";
  // The comparison minds case: "foo.exe" becomes "foo", "foo.EXE" stays whole, and ".exe" alone
  // becomes empty.
  if (app_id.size() >= suffix.size() && app_id.substr(app_id.size() - suffix.size()) == suffix)
    app_id.remove_suffix(suffix.size());
  return std::string(app_id);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte UTF-8 sequences fall outside A to Z, so they pass through unchanged.
  for (auto& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

std::string unicode_lower(std::string_view utf8) {
  const auto* ctype = unicode_ctype();
  std::string out;
  out.reserve(utf8.size());
  // The loop has no step of its own; next_code_point moves i past what it read.
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = next_code_point(utf8, i);
    if (c >= 'A' && c <= 'Z') {
      c = c - 'A' + 'a';
    } else if (c >= 0x80 && ctype) {
      // The facet maps one character to one character, so lowering never changes the number of
      // code points, though the byte length may differ.
      c = static_cast<char32_t>(ctype->tolower(static_cast<wchar_t>(c)));
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace vemora
