#include "core/services/window_operations.h"

#include <functional>
#include <map>

#include "core/commands/arg_reader.h"
#include "core/services/window_geometry.h"

namespace vemora {

namespace {

// Arguments are read one statement at a time: the first wrong one is the one reported.
PixelSize size_arg(const ArgReader& value) {
  int width = value.rounded_i32("width");
  int height = value.rounded_i32("height");
  return {width, height};
}

}  // namespace

bool WindowOperations::call(std::string_view op, const Json& args, const std::string& caller,
                            const Responder& respond) {
  ArgReader a(std::string(op), args);
  auto coordinates = [&] { return PageCoordinates(windows_.primary_screen(), windows_.screens()); };
  if (op == "get_all_windows") {
    Json labels = Json::array();
    for (const auto& label : windows_.labels()) labels.push_back(label);
    respond(Reply::json(labels));
    return true;
  }
  if (op == "cursor_position") {
    PageCoordinates page = coordinates();
    PixelPoint p = windows_.cursor_position();
    respond(Reply::json(page.point(p, page.scale_at(p))));
    return true;
  }
  if (op == "available_monitors") {
    PageCoordinates page = coordinates();
    Json list = Json::array();
    for (const auto& screen : windows_.screens()) list.push_back(page.monitor(screen));
    respond(Reply::json(list));
    return true;
  }
  if (op == "primary_monitor") {
    respond(Reply::json(coordinates().monitor(windows_.primary_screen())));
    return true;
  }
  if (op == "monitor_from_point") {
    int x = a.rounded_i32("x");
    int y = a.rounded_i32("y");
    PageCoordinates page = coordinates();
    respond(Reply::json(page.monitor(page.screen_at_physical({x, y}))));
    return true;
  }
  if (op == "activity_name" || op == "scene_identifier") {
    respond(Reply::error(std::string(op) + " is not available on this platform"));
    return true;
  }

  std::string label = a.optional_string("label").value_or(caller);
  if (!windows_.has_window(label)) {
    respond(Reply::error("window not found"));
    return true;
  }
  const WindowState w = windows_.state(label);
  const WindowHints& hints = w.hints;

  using Query = std::function<Json()>;
  const std::map<std::string_view, Query> queries = {
      {"scale_factor", [&] { return Json(w.scale); }},
      {"inner_position", [&] { return coordinates().point(w.content_corner, w.scale); }},
      {"outer_position", [&] { return coordinates().point(w.frame.corner, w.scale); }},
      {"inner_size", [&] { return PageCoordinates::size(w.content_size, w.scale); }},
      {"outer_size", [&] { return PageCoordinates::size(w.frame.size, w.scale); }},
      {"current_monitor", [&] { return coordinates().monitor(w.screen); }},
      {"title", [&] { return Json(w.title); }},
      {"theme", [&] { return Json(w.background_lightness < 128 ? "dark" : "light"); }},
      {"is_fullscreen", [&] { return Json(w.fullscreen); }},
      {"is_minimized", [&] { return Json(w.minimized); }},
      {"is_maximized", [&] { return Json(w.maximized); }},
      {"is_focused", [&] { return Json(w.focused); }},
      {"is_decorated", [&] { return Json(!hints.frameless); }},
      {"is_resizable", [&] { return Json(w.resizable); }},
      {"is_maximizable", [&] { return Json(has_button(hints, &WindowHints::maximize_button)); }},
      {"is_minimizable", [&] { return Json(has_button(hints, &WindowHints::minimize_button)); }},
      {"is_closable", [&] { return Json(has_button(hints, &WindowHints::close_button)); }},
      {"is_visible", [&] { return Json(w.visible); }},
      {"is_enabled", [&] { return Json(w.enabled); }},
      {"is_always_on_top", [&] { return Json(hints.stays_on_top); }},
  };
  if (auto q = queries.find(op); q != queries.end()) {
    respond(Reply::json(q->second()));
    return true;
  }

  auto set_hint = [&](bool WindowHints::*hint, bool on) {
    WindowHints changed = hints;
    changed.*hint = on;
    windows_.set_hints(label, changed);
  };
  if (op == "center") {
    // The outer frame is centred in the screen's work area.
    if (w.screen) {
      const PixelRect& area = w.screen->work_area;
      const PixelSize& outer = w.frame.size;
      windows_.move(label, {area.corner.x + (area.size.width - outer.width) / 2,
                            area.corner.y + (area.size.height - outer.height) / 2});
    }
  } else if (op == "close") {
    windows_.close(label);
  } else if (op == "destroy") {
    windows_.destroy(label);
  } else if (op == "minimize") {
    windows_.minimize(label);
  } else if (op == "internal_toggle_maximize") {
    windows_.set_maximized(label, !w.maximized);
  } else if (op == "set_always_on_top") {
    set_hint(&WindowHints::stays_on_top, a.boolean("value"));
  } else if (op == "set_decorations") {
    set_hint(&WindowHints::frameless, !a.boolean("value"));
  } else if (op == "set_ignore_cursor_events") {
    set_hint(&WindowHints::transparent_for_input, a.boolean("value"));
  } else if (op == "set_maximizable") {
    windows_.set_hints(label, with_button(hints, &WindowHints::maximize_button, a.boolean("value")));
  } else if (op == "set_minimizable") {
    windows_.set_hints(label, with_button(hints, &WindowHints::minimize_button, a.boolean("value")));
  } else if (op == "set_resizable") {
    windows_.set_resizable(label, a.boolean("value"));
  } else if (op == "set_min_size" || op == "set_max_size") {
    auto value = a.optional_object("value");
    std::optional<PixelSize> s;
    if (value) s = size_arg(*value);
    if (op == "set_min_size") windows_.set_min_size(label, s);
    else windows_.set_max_size(label, s);
  } else if (op == "set_size") {
    windows_.resize(label, size_arg(a.object("value")));
  } else if (op == "set_position") {
    auto value = a.object("value");
    int x = value.rounded_i32("x");
    int y = value.rounded_i32("y");
    windows_.move(label, coordinates().logical({x, y}, w.scale));
  } else if (op == "start_dragging") {
    if (!windows_.start_move(label)) {
      respond(Reply::error("the window system refused to start a move"));
      return true;
    }
  } else if (op == "start_resize_dragging") {
    std::string direction = a.choice(
        "value", {"East", "North", "NorthEast", "NorthWest", "South", "SouthEast", "SouthWest", "West"});
    if (!windows_.start_resize(label, edges_of(direction))) {
      respond(Reply::error("the window system refused to start a resize"));
      return true;
    }
  } else {
    return false;
  }
  respond(Reply::null());
  return true;
}

}  // namespace vemora
