/*
 * Carries out window and monitor operations that arrive by name with JSON arguments. Operations
 * that need no window are tried first; then the target window is found, a table of queries is
 * searched, and last comes a chain of changes. Branches that send their own reply return at once,
 * so only a finished change reaches the null reply at the end. Positions and sizes in replies are
 * physical pixels, converted from Qt's logical ones with the scale of the window or screen
 * concerned.
 */
#include "linux/qt/window_service.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "core/commands/arg_reader.h"
#include "linux/qt/web_window.h"

namespace vemora {

namespace {

// Global positions are given relative to the primary monitor's top-left corner, in physical
// pixels, so that positions left of or above it are negative.
QPoint primary_origin() {
  QScreen* primary = QGuiApplication::primaryScreen();
  // With no primary screen the origin is (0, 0), which leaves global positions as they are.
  return primary ? primary->geometry().topLeft() : QPoint();
}

Json point(QPoint p, double scale) {
  // The origin is taken off while both values are logical, and only the difference is scaled. With
  // the primary corner at (1920, 0) and scale 1.5, (1820, 100) becomes (-100, 100) and then (-150,
  // 150).
  p -= primary_origin();
  return {{"x", static_cast<int>(std::lround(p.x() * scale))}, {"y", static_cast<int>(std::lround(p.y() * scale))}};
}
Json size(QSize s, double scale) {
  return {{"width", static_cast<int>(std::lround(s.width() * scale))},
          {"height", static_cast<int>(std::lround(s.height() * scale))}};
}

// Arguments are read one statement at a time: the first wrong one is the one reported.
QSize size_arg(const ArgReader& value) {
  int width = value.rounded_i32("width");
  int height = value.rounded_i32("height");
  return QSize(width, height);
}

// A corner name contains two of the words, so "NorthWest" sets the top and left edges. The match
// is case-sensitive, and a name with none of the words gives no edge.
Qt::Edges edges_of(const std::string& direction) {
  Qt::Edges edges;
  if (direction.find("North") != std::string::npos) edges |= Qt::TopEdge;
  if (direction.find("South") != std::string::npos) edges |= Qt::BottomEdge;
  if (direction.find("East") != std::string::npos) edges |= Qt::RightEdge;
  if (direction.find("West") != std::string::npos) edges |= Qt::LeftEdge;
  return edges;
}

// The native window's flags count once it exists, since set_flags changes that one in place.
// Before that only the widget has flags.
Qt::WindowFlags flags_of(WebWindow* w) { return w->windowHandle() ? w->windowHandle()->flags() : w->windowFlags(); }

void set_flags(WebWindow* w, Qt::WindowFlags flags) {
  // QWindow::setFlags changes the native window in place; QWidget::setWindowFlags would hide it.
  // The widget is told too, so that its own view of the flags stays true.
  if (QWindow* handle = w->windowHandle()) {
    handle->setFlags(flags);
    w->overrideWindowFlags(flags);
  } else {
    // There is no native window to keep on screen yet, so the ordinary setter will do.
    w->setWindowFlags(flags);
  }
}

void set_window_flag(WebWindow* w, Qt::WindowType flag, bool on) { set_flags(w, flags_of(w).setFlag(flag, on)); }

// Without any of these hints Qt gives a window every title-bar button, so a button is turned
// off by naming the others.
constexpr Qt::WindowFlags k_button_hints = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

bool has_button(Qt::WindowFlags flags, Qt::WindowType hint) {
  // No button hint and no CustomizeWindowHint means Qt's default title bar, which has every
  // button. Testing the single hint alone would report each button as missing there.
  if (!(flags & k_button_hints) && !flags.testFlag(Qt::CustomizeWindowHint)) return true;
  return flags.testFlag(hint);
}

void set_button(WebWindow* w, Qt::WindowType hint, bool on) {
  Qt::WindowFlags flags = flags_of(w);
  // The default set is spelled out before one hint is changed. Starting from none, turning off
  // minimize and maximize still leaves the system menu and close hints, so has_button does not
  // fall back to "every button".
  if (!(flags & k_button_hints)) flags |= k_button_hints;
  set_flags(w, flags.setFlag(hint, on));
}

// The monitor whose rectangle, as monitor_json describes it in physical pixels, holds `p`. Qt's
// own look-up takes logical coordinates, which differ from those on a scaled monitor.
QScreen* screen_at_physical(QPoint p) {
  for (QScreen* screen : QGuiApplication::screens()) {
    double scale = screen->devicePixelRatio();
    // The same arithmetic and rounding as point() and size(), so a point taken from a reported
    // monitor rectangle is found again. A 1920x1080 screen at logical (1920, 0) with scale 2
    // covers 3840x2160 from (3840, 0), and (5000, 100) lies in it. The first screen in Qt's list
    // that holds the point is returned.
    QPoint corner = screen->geometry().topLeft() - primary_origin();
    QRect physical(static_cast<int>(std::lround(corner.x() * scale)), static_cast<int>(std::lround(corner.y() * scale)),
                   static_cast<int>(std::lround(screen->geometry().width() * scale)),
                   static_cast<int>(std::lround(screen->geometry().height() * scale)));
    if (physical.contains(p)) return screen;
  }
  return nullptr;
}

}  // namespace

Json monitor_json(const QScreen* screen) {
  // A missing screen becomes JSON null, so "monitor_from_point" outside every monitor is answered
  // with null and not with an error.
  if (!screen) return nullptr;
  double scale = screen->devicePixelRatio();
  return {{"name", screen->name().toStdString()},
          {"position", point(screen->geometry().topLeft(), scale)},
          {"size", size(screen->geometry().size(), scale)},
          {"scaleFactor", scale}};
}

void WindowService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  ArgReader a(std::string(op), args);
  if (op == "get_all_windows") {
    Json labels = Json::array();
    for (auto* w : host_.windows()) labels.push_back(w->label());
    respond(Reply::json(labels));
    return;
  }
  if (op == "cursor_position") {
    QPoint p = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(p);
    // The scale is that of the screen under the pointer; when Qt finds none there, the position
    // goes out unscaled.
    respond(Reply::json(point(p, screen ? screen->devicePixelRatio() : 1.0)));
    return;
  }
  if (op == "available_monitors") {
    Json list = Json::array();
    for (QScreen* s : QGuiApplication::screens()) list.push_back(monitor_json(s));
    respond(Reply::json(list));
    return;
  }
  if (op == "primary_monitor") {
    respond(Reply::json(monitor_json(QGuiApplication::primaryScreen())));
    return;
  }
  if (op == "monitor_from_point") {
    int x = a.rounded_i32("x");
    int y = a.rounded_i32("y");
    respond(Reply::json(monitor_json(screen_at_physical(QPoint(x, y)))));
    return;
  }
  if (op == "activity_name" || op == "scene_identifier") {
    respond(Reply::error(std::string(op) + " is not available on this platform"));
    return;
  }

  // Without a label the operation applies to the window that sent it. A label that is not open is
  // an error and does not fall back to the caller.
  std::string label = a.optional_string("label").value_or(caller);
  WebWindow* w = host_.window(label);
  if (!w) {
    respond(Reply::error("window not found"));
    return;
  }
  double scale = w->devicePixelRatioF();
  QWindow* handle = w->windowHandle();
  auto flags = flags_of(w);

  using Query = std::function<Json()>;
  // The table is rebuilt for each call, but only the matching entry runs. The lambdas capture
  // locals by reference, so neither they nor the map may outlive this call.
  const std::map<std::string_view, Query> queries = {
      {"scale_factor", [&] { return Json(scale); }},
      {"inner_position", [&] { return point(w->mapToGlobal(QPoint(0, 0)), scale); }},
      {"outer_position", [&] { return point(w->frameGeometry().topLeft(), scale); }},
      {"inner_size", [&] { return size(w->size(), scale); }},
      {"outer_size", [&] { return size(w->frameGeometry().size(), scale); }},
      {"current_monitor", [&] { return monitor_json(w->screen()); }},
      {"title", [&] { return Json(w->windowTitle().toStdString()); }},
      {"theme",
       [&] { return Json(w->palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light"); }},
      {"is_fullscreen", [&] { return Json(w->isFullScreen()); }},
      {"is_minimized", [&] { return Json(w->isMinimized()); }},
      {"is_maximized", [&] { return Json(w->isMaximized()); }},
      {"is_focused", [&] { return Json(w->isActiveWindow()); }},
      {"is_decorated", [&] { return Json(!flags.testFlag(Qt::FramelessWindowHint)); }},
      {"is_resizable", [&] { return Json(w->resizable()); }},
      {"is_maximizable", [&] { return Json(has_button(flags, Qt::WindowMaximizeButtonHint)); }},
      {"is_minimizable", [&] { return Json(has_button(flags, Qt::WindowMinimizeButtonHint)); }},
      {"is_closable", [&] { return Json(has_button(flags, Qt::WindowCloseButtonHint)); }},
      {"is_visible", [&] { return Json(w->isVisible()); }},
      {"is_enabled", [&] { return Json(w->isEnabled()); }},
      {"is_always_on_top", [&] { return Json(flags.testFlag(Qt::WindowStaysOnTopHint)); }},
  };
  if (auto q = queries.find(op); q != queries.end()) {
    respond(Reply::json(q->second()));
    return;
  }

  if (op == "center") {
    // The outer frame is centred in the screen's work area.
    if (QScreen* s = w->screen()) {
      QRect area = s->availableGeometry();
      QSize outer = w->frameGeometry().size();
      // With a work area of 1920x1050 at (0, 30) and an 800x600 frame, the corner goes to (560,
      // 255). The area's own corner must be added, or the window would land on another monitor or
      // off centre beside a panel.
      w->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
  } else if (op == "close") {
    // An ordinary close, which a page listening to "close-requested" can hold; "destroy" is the
    // way past that hold.
    w->close();
  } else if (op == "destroy") {
    w->destroy_window();
  } else if (op == "minimize") {
    w->showMinimized();
  } else if (op == "internal_toggle_maximize") {
    w->isMaximized() ? w->showNormal() : w->showMaximized();
  } else if (op == "set_always_on_top") {
    set_window_flag(w, Qt::WindowStaysOnTopHint, a.boolean("value"));
  } else if (op == "set_decorations") {
    // The flag means "no frame", so the argument is inverted.
    set_window_flag(w, Qt::FramelessWindowHint, !a.boolean("value"));
  } else if (op == "set_ignore_cursor_events") {
    set_window_flag(w, Qt::WindowTransparentForInput, a.boolean("value"));
  } else if (op == "set_maximizable") {
    set_button(w, Qt::WindowMaximizeButtonHint, a.boolean("value"));
  } else if (op == "set_minimizable") {
    set_button(w, Qt::WindowMinimizeButtonHint, a.boolean("value"));
  } else if (op == "set_resizable") {
    w->set_resizable(a.boolean("value"));
  } else if (op == "set_min_size" || op == "set_max_size") {
    auto value = a.optional_object("value");
    // Stays empty when no value is given, which tells the window to drop that limit.
    std::optional<QSize> s;
    if (value) s = size_arg(*value);
    if (op == "set_min_size") w->set_min_size(s);
    else w->set_max_size(s);
  } else if (op == "set_size") {
    // Passed on without dividing by the scale: sizes come in as logical pixels, while
    // "set_position" takes physical ones.
    w->resize_to(size_arg(a.object("value")));
  } else if (op == "set_position") {
    auto value = a.object("value");
    double x = value.rounded_i32("x");
    double y = value.rounded_i32("y");
    // The reverse of point(): unscale first, then add the primary corner. At scale 1.5 with that
    // corner at x 1920, an x of 300 becomes 200 and then 2120.
    w->move(QPoint(static_cast<int>(std::lround(x / scale)), static_cast<int>(std::lround(y / scale))) +
            primary_origin());
  } else if (op == "start_dragging") {
    // A window without a native handle gets the same error as a refused move.
    if (!handle || !handle->startSystemMove()) {
      respond(Reply::error("the window system refused to start a move"));
      return;
    }
  } else if (op == "start_resize_dragging") {
    // Each of these names gives edges_of one edge or two adjoining ones, so the resize never
    // starts with an empty set.
    std::string direction = a.choice(
        "value", {"East", "North", "NorthEast", "NorthWest", "South", "SouthEast", "SouthWest", "West"});
    if (!handle || !handle->startSystemResize(edges_of(direction))) {
      respond(Reply::error("the window system refused to start a resize"));
      return;
    }
  } else {
    respond(Reply::error("unknown window operation " + std::string(op)));
    return;
  }
  respond(Reply::null());
}

}  // namespace vemora
