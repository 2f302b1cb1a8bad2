/*
 * Answers the page's window operations from two tables keyed by operation name: one for calls that
 * need no window, one for calls on a single window. A call is looked up in the first table, then
 * in the second; for the second, the label is resolved, the window's existence checked and its
 * state read once, and the row gets all of that bundled together. Rows are built by small
 * factories that turn a getter, an action or a pointer to a hint flag into a function returning a
 * reply. Positions pass through a page coordinate converter on their way in and out.
 */
#include "core/services/window_operations.h"

#include <functional>
#include <map>

#include "core/services/operation_args.h"
#include "core/services/window_geometry.h"

namespace vemora {

namespace {

// Built afresh for each use, so a monitor plugged in or moved between two calls is taken into
// account.
PageCoordinates coordinates_of(WindowControl& windows) {
  return PageCoordinates(windows.primary_screen(), windows.screens());
}

// Arguments are read one statement at a time: the first wrong one is the one reported.
PixelSize size_arg(const ArgReader& value) {
  int width = value.rounded_i32("width");
  int height = value.rounded_i32("height");
  return {width, height};
}

// An operation that needs no window.
using FreeRow = std::function<Reply(WindowControl&, const ArgReader&)>;

// The table is a function-local static, built on the first call and shared afterwards. Its
// string_view keys point at literals, which live as long as the program.
const std::map<std::string_view, FreeRow>& free_rows() {
  auto not_here = [](std::string op) {
    // The name is captured by value because the returned function stays in the static table long
    // after this call has ended.
    return [op](WindowControl&, const ArgReader&) { return Reply::error(op + " is not available on this platform"); };
  };
  static const std::map<std::string_view, FreeRow> rows = {
      {"get_all_windows",
       [](WindowControl& windows, const ArgReader&) {
         Json labels = Json::array();
         for (const auto& label : windows.labels()) labels.push_back(label);
         return Reply::json(labels);
       }},
      {"cursor_position",
       [](WindowControl& windows, const ArgReader&) {
         PageCoordinates page = coordinates_of(windows);
         PixelPoint p = windows.cursor_position();
         // The cursor belongs to no window, so the scale comes from the monitor under it; outside
         // every monitor that scale is 1.
         return Reply::json(page.point(p, page.scale_at(p)));
       }},
      {"available_monitors",
       [](WindowControl& windows, const ArgReader&) {
         PageCoordinates page = coordinates_of(windows);
         Json list = Json::array();
         for (const auto& screen : windows.screens()) list.push_back(page.monitor(screen));
         return Reply::json(list);
       }},
      {"primary_monitor",
       [](WindowControl& windows, const ArgReader&) {
         return Reply::json(coordinates_of(windows).monitor(windows.primary_screen()));
       }},
      {"monitor_from_point",
       [](WindowControl& windows, const ArgReader& a) {
         int x = a.rounded_i32("x");
         int y = a.rounded_i32("y");
         PageCoordinates page = coordinates_of(windows);
         // x and y are the page's physical pixels, so the search compares them with physical
         // monitor rectangles and no scale has to be known beforehand. A point on no monitor hands
         // an empty optional to monitor().
         return Reply::json(page.monitor(page.screen_at_physical({x, y})));
       }},
      {"activity_name", not_here("activity_name")},
      {"scene_identifier", not_here("scene_identifier")},
  };
  return rows;
}

// An operation on the window that `label` names, or else the caller's.
struct OnWindow {
  // These are references to the caller's locals, so an OnWindow must not be kept beyond the call
  // that made it.
  WindowControl& windows;
  const ArgReader& args;
  const std::string& label;
  // A snapshot taken before the row ran: a change made through `windows` does not show up here.
  const WindowState& w;

  PageCoordinates coordinates() const { return coordinates_of(windows); }
  void set_hint(bool WindowHints::*hint, bool on) const {
    // set_hints takes the whole set, so the present hints are copied and one flag is altered;
    // starting from an empty set would drop the others.
    WindowHints changed = w.hints;
    changed.*hint = on;
    windows.set_hints(label, changed);
  }
};
using WindowRow = std::function<Reply(const OnWindow&)>;

// Wraps a getter whose JSON value is the whole answer. Such a row has no failure reply of its own.
WindowRow query(std::function<Json(const OnWindow&)> answer) {
  return [answer](const OnWindow& c) { return Reply::json(answer(c)); };
}
// Wraps an action that reports no outcome: the page gets null once it returns. Actions that can be
// refused, such as start_dragging, are written out as full rows instead.
WindowRow change(std::function<void(const OnWindow&)> act) {
  return [act](const OnWindow& c) {
    act(c);
    return Reply::null();
  };
}
// `inverted` serves flags that mean the opposite of the page's argument. set_decorations with
// false gives false != true, so frameless becomes true; with true it gives true != true, so
// frameless is cleared.
WindowRow hint(bool WindowHints::*flag, bool inverted) {
  return change([flag, inverted](const OnWindow& c) { c.set_hint(flag, c.args.boolean("value") != inverted); });
}
// Goes through with_button rather than set_hint, because a window without any button hint shows
// every button: clearing one flag there would change nothing.
WindowRow button(bool WindowHints::*flag) {
  return change([flag](const OnWindow& c) {
    c.windows.set_hints(c.label, with_button(c.w.hints, flag, c.args.boolean("value")));
  });
}
// `set` is a pointer to the setter, so the minimum and maximum limits share one body and differ
// just in the member they call.
WindowRow size_limit(void (WindowControl::*set)(const std::string&, std::optional<PixelSize>)) {
  return change([set](const OnWindow& c) {
    auto value = c.args.optional_object("value");
    // Stays empty when no value was given, and the empty optional is still passed on to the
    // setter. An object must carry both width and height.
    std::optional<PixelSize> s;
    if (value) s = size_arg(*value);
    (c.windows.*set)(c.label, s);
  });
}

const std::map<std::string_view, WindowRow>& window_rows() {
  using H = WindowHints;
  // The rows hold no window of their own; what belongs to a call reaches them through OnWindow,
  // which is why one static table can serve every window.
  static const std::map<std::string_view, WindowRow> rows = {
      {"scale_factor", query([](const OnWindow& c) { return Json(c.w.scale); })},
      {"inner_position", query([](const OnWindow& c) { return c.coordinates().point(c.w.content_corner, c.w.scale); })},
      {"outer_position", query([](const OnWindow& c) { return c.coordinates().point(c.w.frame.corner, c.w.scale); })},
      {"inner_size", query([](const OnWindow& c) { return PageCoordinates::size(c.w.content_size, c.w.scale); })},
      {"outer_size", query([](const OnWindow& c) { return PageCoordinates::size(c.w.frame.size, c.w.scale); })},
      {"current_monitor", query([](const OnWindow& c) { return c.coordinates().monitor(c.w.screen); })},
      {"title", query([](const OnWindow& c) { return Json(c.w.title); })},
      {"theme", query([](const OnWindow& c) { return Json(c.w.background_lightness < 128 ? "dark" : "light"); })},
      {"is_fullscreen", query([](const OnWindow& c) { return Json(c.w.fullscreen); })},
      {"is_minimized", query([](const OnWindow& c) { return Json(c.w.minimized); })},
      {"is_maximized", query([](const OnWindow& c) { return Json(c.w.maximized); })},
      {"is_focused", query([](const OnWindow& c) { return Json(c.w.focused); })},
      {"is_decorated", query([](const OnWindow& c) { return Json(!c.w.hints.frameless); })},
      {"is_resizable", query([](const OnWindow& c) { return Json(c.w.resizable); })},
      {"is_maximizable", query([](const OnWindow& c) { return Json(has_button(c.w.hints, &H::maximize_button)); })},
      {"is_minimizable", query([](const OnWindow& c) { return Json(has_button(c.w.hints, &H::minimize_button)); })},
      {"is_closable", query([](const OnWindow& c) { return Json(has_button(c.w.hints, &H::close_button)); })},
      {"is_visible", query([](const OnWindow& c) { return Json(c.w.visible); })},
      {"is_enabled", query([](const OnWindow& c) { return Json(c.w.enabled); })},
      {"is_always_on_top", query([](const OnWindow& c) { return Json(c.w.hints.stays_on_top); })},
      {"center", change([](const OnWindow& c) {
         // The outer frame is centred in the screen's work area.
         if (!c.w.screen) return;
         const PixelRect& area = c.w.screen->work_area;
         const PixelSize& outer = c.w.frame.size;
         // Half of the spare room goes on either side: a work area 1920 wide at x 0 and a frame
         // 800 wide give (1920 - 800) / 2 = 560. A frame wider than the area gives a negative
         // offset and sticks out on both sides. No scaling is applied, since move takes logical
         // positions, as set_position shows.
         c.windows.move(c.label, {area.corner.x + (area.size.width - outer.width) / 2,
                                  area.corner.y + (area.size.height - outer.height) / 2});
       })},
      {"close", change([](const OnWindow& c) { c.windows.close(c.label); })},
      {"destroy", change([](const OnWindow& c) { c.windows.destroy(c.label); })},
      {"minimize", change([](const OnWindow& c) { c.windows.minimize(c.label); })},
      {"internal_toggle_maximize", change([](const OnWindow& c) { c.windows.set_maximized(c.label, !c.w.maximized); })},
      {"set_always_on_top", hint(&H::stays_on_top, false)},
      {"set_decorations", hint(&H::frameless, true)},
      {"set_ignore_cursor_events", hint(&H::transparent_for_input, false)},
      {"set_maximizable", button(&H::maximize_button)},
      {"set_minimizable", button(&H::minimize_button)},
      {"set_resizable", change([](const OnWindow& c) { c.windows.set_resizable(c.label, c.args.boolean("value")); })},
      {"set_min_size", size_limit(&WindowControl::set_min_size)},
      {"set_max_size", size_limit(&WindowControl::set_max_size)},
      {"set_size", change([](const OnWindow& c) { c.windows.resize(c.label, size_arg(c.args.object("value"))); })},
      {"set_position", change([](const OnWindow& c) {
         auto value = c.args.object("value");
         int x = value.rounded_i32("x");
         int y = value.rounded_i32("y");
         // The reverse of what outer_position does, with the same window scale, so a position the
         // page has read can be handed back.
         c.windows.move(c.label, c.coordinates().logical({x, y}, c.w.scale));
       })},
      {"start_dragging",
       [](const OnWindow& c) {
         // Not built with change(), because the window system may refuse and the page has to hear
         // of it.
         return c.windows.start_move(c.label) ? Reply::null()
                                              : Reply::error("the window system refused to start a move");
       }},
      {"start_resize_dragging",
       [](const OnWindow& c) {
         std::string direction = c.args.choice(
             "value", {"East", "North", "NorthEast", "NorthWest", "South", "SouthEast", "SouthWest", "West"});
         return c.windows.start_resize(c.label, edges_of(direction))
                    ? Reply::null()
                    : Reply::error("the window system refused to start a resize");
       }},
  };
  return rows;
}

}  // namespace

bool WindowOperations::call(std::string_view op, const Json& args, const std::string& caller,
                            const Responder& respond) {
  ArgReader a = operation_args("window", op, args);
  // Looked up before any label is read, so these operations work whatever window is named or
  // calling.
  if (auto row = free_rows().find(op); row != free_rows().end()) {
    respond(row->second(windows_, a));
    return true;
  }
  auto row = window_rows().find(op);
  // False leaves `respond` uncalled, so the caller can still answer an unknown operation; each
  // path that returns true has responded once.
  if (row == window_rows().end()) return false;
  std::string label = a.optional_string("label").value_or(caller);
  // Checked before state() is asked for, so a label that names no window ends in an error reply.
  if (!windows_.has_window(label)) {
    respond(Reply::error("window not found"));
    return true;
  }
  // Held in a local so that the reference inside OnWindow stays valid while the row runs.
  const WindowState w = windows_.state(label);
  respond(row->second(OnWindow{windows_, a, label, w}));
  return true;
}

}  // namespace vemora
