#include "linux/qt/window_service.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "linux/qt/web_window.h"

namespace vemora {

namespace {

// Global positions are given relative to the primary monitor's top-left corner, in physical
// pixels, so that positions left of or above it are negative.
QPoint primary_origin() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().topLeft() : QPoint();
}

Json point(QPoint p, double scale) {
  p -= primary_origin();
  return {{"x", static_cast<int>(std::lround(p.x() * scale))}, {"y", static_cast<int>(std::lround(p.y() * scale))}};
}
Json size(QSize s, double scale) {
  return {{"width", static_cast<int>(std::lround(s.width() * scale))},
          {"height", static_cast<int>(std::lround(s.height() * scale))}};
}

bool bool_arg(const Json& args, bool& out) {
  auto it = args.find("value");
  if (it == args.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

std::optional<QSize> size_arg(const Json& value) {
  if (!value.is_object() || !value.contains("width") || !value.contains("height") || !value["width"].is_number() ||
      !value["height"].is_number())
    return std::nullopt;
  return QSize(static_cast<int>(std::lround(value["width"].get<double>())),
               static_cast<int>(std::lround(value["height"].get<double>())));
}

Qt::Edges edges_of(const std::string& direction) {
  Qt::Edges edges;
  if (direction.find("North") != std::string::npos) edges |= Qt::TopEdge;
  if (direction.find("South") != std::string::npos) edges |= Qt::BottomEdge;
  if (direction.find("East") != std::string::npos) edges |= Qt::RightEdge;
  if (direction.find("West") != std::string::npos) edges |= Qt::LeftEdge;
  return edges;
}

Qt::WindowFlags flags_of(WebWindow* w) { return w->windowHandle() ? w->windowHandle()->flags() : w->windowFlags(); }

void set_flags(WebWindow* w, Qt::WindowFlags flags) {
  // QWindow::setFlags changes the native window in place; QWidget::setWindowFlags would hide it.
  // The widget is told too, so that its own view of the flags stays true.
  if (QWindow* handle = w->windowHandle()) {
    handle->setFlags(flags);
    w->overrideWindowFlags(flags);
  } else {
    w->setWindowFlags(flags);
  }
}

void set_window_flag(WebWindow* w, Qt::WindowType flag, bool on) { set_flags(w, flags_of(w).setFlag(flag, on)); }

// Without any of these hints Qt gives a window every title-bar button, so a button is turned
// off by naming the others.
constexpr Qt::WindowFlags k_button_hints = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

bool has_button(Qt::WindowFlags flags, Qt::WindowType hint) {
  if (!(flags & k_button_hints) && !flags.testFlag(Qt::CustomizeWindowHint)) return true;
  return flags.testFlag(hint);
}

void set_button(WebWindow* w, Qt::WindowType hint, bool on) {
  Qt::WindowFlags flags = flags_of(w);
  if (!(flags & k_button_hints)) flags |= k_button_hints;
  set_flags(w, flags.setFlag(hint, on));
}

}  // namespace

Json monitor_json(const QScreen* screen) {
  if (!screen) return nullptr;
  double scale = screen->devicePixelRatio();
  return {{"name", screen->name().toStdString()},
          {"position", point(screen->geometry().topLeft(), scale)},
          {"size", size(screen->geometry().size(), scale)},
          {"scaleFactor", scale}};
}

void WindowService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  if (op == "get_all_windows") {
    Json labels = Json::array();
    for (auto* w : host_.windows()) labels.push_back(w->label());
    respond(Reply::json(labels));
    return;
  }
  if (op == "cursor_position") {
    QPoint p = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(p);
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
    QPoint p(args.value("x", 0), args.value("y", 0));
    respond(Reply::json(monitor_json(QGuiApplication::screenAt(p))));
    return;
  }
  if (op == "activity_name" || op == "scene_identifier") {
    respond(Reply::error(std::string(op) + " is not available on this platform"));
    return;
  }

  std::string label = args.contains("label") && args["label"].is_string() ? args["label"].get<std::string>() : caller;
  WebWindow* w = host_.window(label);
  if (!w) {
    respond(Reply::error("window not found"));
    return;
  }
  double scale = w->devicePixelRatioF();
  QWindow* handle = w->windowHandle();
  auto flags = flags_of(w);

  using Query = std::function<Json()>;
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

  bool value = false;
  if (op == "center") {
    // The outer frame is centred in the screen's work area.
    if (QScreen* s = w->screen()) {
      QRect area = s->availableGeometry();
      QSize outer = w->frameGeometry().size();
      w->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
  } else if (op == "close") {
    w->close();
  } else if (op == "destroy") {
    w->destroy_window();
  } else if (op == "minimize") {
    w->showMinimized();
  } else if (op == "internal_toggle_maximize") {
    w->isMaximized() ? w->showNormal() : w->showMaximized();
  } else if (op == "set_always_on_top" && bool_arg(args, value)) {
    set_window_flag(w, Qt::WindowStaysOnTopHint, value);
  } else if (op == "set_decorations" && bool_arg(args, value)) {
    set_window_flag(w, Qt::FramelessWindowHint, !value);
  } else if (op == "set_ignore_cursor_events" && bool_arg(args, value)) {
    set_window_flag(w, Qt::WindowTransparentForInput, value);
  } else if (op == "set_maximizable" && bool_arg(args, value)) {
    set_button(w, Qt::WindowMaximizeButtonHint, value);
  } else if (op == "set_minimizable" && bool_arg(args, value)) {
    set_button(w, Qt::WindowMinimizeButtonHint, value);
  } else if (op == "set_resizable" && bool_arg(args, value)) {
    w->set_resizable(value);
  } else if (op == "set_min_size" || op == "set_max_size") {
    const Json& v = args.contains("value") ? args["value"] : Json(nullptr);
    auto s = size_arg(v);
    if (!v.is_null() && !s) {
      respond(Reply::error(std::string(op) + " expects a value with width and height"));
      return;
    }
    if (op == "set_min_size") w->set_min_size(s);
    else w->set_max_size(s);
  } else if (op == "set_size") {
    auto s = size_arg(args.value("value", Json()));
    if (!s) {
      respond(Reply::error("set_size expects a value with width and height"));
      return;
    }
    w->resize_to(*s);
  } else if (op == "set_position") {
    const Json v = args.value("value", Json());
    if (!v.is_object() || !v.contains("x") || !v.contains("y") || !v["x"].is_number() || !v["y"].is_number()) {
      respond(Reply::error("set_position expects a value with x and y"));
      return;
    }
    w->move(QPoint(static_cast<int>(std::lround(v["x"].get<double>() / scale)),
                   static_cast<int>(std::lround(v["y"].get<double>() / scale))) +
            primary_origin());
  } else if (op == "start_dragging") {
    if (!handle || !handle->startSystemMove()) {
      respond(Reply::error("the window system refused to start a move"));
      return;
    }
  } else if (op == "start_resize_dragging") {
    std::string direction = args.value("value", std::string());
    if (!handle || !handle->startSystemResize(edges_of(direction))) {
      respond(Reply::error("the window system refused to start a resize"));
      return;
    }
  } else {
    respond(Reply::error("unknown or malformed window operation " + std::string(op)));
    return;
  }
  respond(Reply::null());
}

}  // namespace vemora
