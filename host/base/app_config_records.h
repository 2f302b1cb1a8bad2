/*
 * Plain records that carry an application's start-up settings: an AppConfig owns the list of
 * window descriptions, and the defaults describe a visible, decorated, resizable window that takes
 * focus and is created at start-up.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/reply.h"

namespace vemora {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  double width = 0, height = 0;
  // An empty optional means "not given", which a plain 0 could not tell apart from a real position
  // of 0.
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool fullscreen = false, maximized = false, center = false;
  bool create_at_startup = true;
};

struct WindowIcon {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  // Settings of the host services, keyed as the configuration names them ("deep-link", "updater").
  Json plugins = Json::object();
};

}  // namespace vemora
