/*
 * Supplies the settings compiled into the program: the main window, the plugin entries, the update
 * channel derived from them and a window icon computed pixel by pixel.
 */
#include "core/config/app_config.h"

#include "config/build_settings.h"

namespace vemora {

namespace {

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Vemora";
  w.width = 1000;
  w.height = 480;
  w.min_width = 800;
  w.min_height = 270;
  w.visible = false;
  w.decorations = false;
  w.transparent = true;
  w.shadow = false;
  w.focus = true;
  return w;
}

}  // namespace

AppConfig make_app_config() {
  AppConfig config;
  config.product_name = "Vemora";
  config.version = "0.7.0";
  config.identifier = "com.dunsworrel.vemora";
  config.windows = {main_window()};
  // Nested pairs become JSON objects and the lone string a list: {"desktop": {"schemes":
  // ["vemora"]}}.
  config.plugins["deep-link"] = {{"desktop", {{"schemes", {"vemora"}}}}};
  config.plugins["updater"] = {
      {"endpoints", {std::string(VEMORA_UPDATE_HOST) + "/storage/v1/object/public/updates/vemora/{{target}}/latest.json"}},
      {"pubkey", VEMORA_UPDATER_PUBKEY}};
  return config;
}

std::string app_channel(const AppConfig& config) {
  auto it = config.plugins.find("updater");
  // The whole updater entry is searched as text, so the marker counts in any key or value. Without
  // an entry the text is empty and the channel is "stable".
  std::string text = it == config.plugins.end() ? std::string() : it->dump();
  return text.find("vemora-beta") != std::string::npos ? "beta" : "stable";
}

WindowIcon default_window_icon() {
  // The application's mark drawn at 32 x 32: a teal disc with a white ring, on transparency.
  WindowIcon icon{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The half-pixel offset measures from pixel centres. Pixel (25, 16) has dx 9.5 and dy 0.5,
      // so r2 is 90.5, between 64 and 121, and it falls in the ring.
      double dx = x + 0.5 - 16, dy = y + 0.5 - 16, r2 = dx * dx + dy * dy;
      std::uint8_t* px = &icon.rgba[(y * 32 + x) * 4];
      // Skipped pixels keep their initial zeros, alpha included, and so stay transparent.
      if (r2 > 15.5 * 15.5) continue;
      bool ring = r2 > 8.0 * 8.0 && r2 < 11.0 * 11.0;
      px[0] = ring ? 255 : 20;
      px[1] = ring ? 255 : 150;
      px[2] = ring ? 255 : 160;
      px[3] = 255;
    }
  return icon;
}

}  // namespace vemora
