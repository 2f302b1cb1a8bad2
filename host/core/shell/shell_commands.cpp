/*
 * Supplies the bodies of the shell commands and the web address check that guards opening the
 * browser. The bodies keep references to the cursor reader and the browser and a pointer to the
 * placer, so these must outlive them.
 */
#include "core/shell/shell_commands.h"

#include <algorithm>
#include <cctype>

#include "core/shell/main_window_handlers.h"

namespace vemora {

bool is_web_url(std::string_view text) {
  if (!is_absolute_url(text)) return false;
  auto colon = text.find(':');
  std::string scheme(text.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return false;
  // A web address names a host: "//" and at least one character before the path.
  auto rest = text.substr(colon + 1);
  return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
}

void open_url(BrowserLauncher& browser, std::string_view text, BrowserLauncher::Failed failed) {
  if (is_web_url(text)) browser.open(std::string(text), std::move(failed));
}

void bind_shell_commands(CommandBodies& bodies, CursorReader& cursor, WindowPlacer* placer, BrowserLauncher& browser,
                         const AppConfig& config) {
  bodies.get_cursor_position = [&cursor] {
    auto position = cursor.cursor_position();
    if (!position) return Reply::error("Failed to get cursor position");
    return Reply::json(Json::array({position->first, position->second}));
  };
  bodies.set_window_geometry = [placer](const std::string& window, std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height) {
    if (!placer) return Reply::error("there is no window to place");
    if (auto error = placer->set_outer_geometry(window, x, y, width, height)) return Reply::error(*error);
    return Reply::null();
  };
  // The channel is worked out once, while binding, so `config` need not outlive this call.
  bodies.get_app_channel = [channel = app_channel(config)] { return Reply::text(channel); };
  bodies.open_external_url = [&browser](const std::string& url) {
    open_url(browser, url);
    // Null is the answer even when the address was refused and nothing opened.
    return Reply::null();
  };
}

}  // namespace vemora
