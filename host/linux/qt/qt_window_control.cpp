/*
 * Translates between the window port's plain records and Qt's windows. Each call on a window finds
 * it by label through the host; a missing one gives a default state, false or no action. Reading
 * goes through the small converters at the top, while size changes go to WebWindow, which keeps
 * the limits and the resizable setting together. Window flags are read from and written to the
 * native window once there is one, and the widget's copy is kept in step.
 */
#include "linux/qt/qt_window_control.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include "linux/qt/web_window.h"
#include "linux/qt/x11_input_shape.h"
#include "linux/qt/x11_pointer_move.h"

namespace vemora {

namespace {

PixelPoint pixel_point(QPoint p) { return {p.x(), p.y()}; }
PixelSize pixel_size(QSize s) { return {s.width(), s.height()}; }
// Built from corner and size, as QRect's right() and bottom() are one less than left plus width
// and top plus height.
PixelRect pixel_rect(QRect r) { return {pixel_point(r.topLeft()), pixel_size(r.size())}; }
QSize qsize(PixelSize s) { return QSize(s.width, s.height); }

std::optional<ScreenInfo> screen_info(const QScreen* screen) {
  if (!screen) return std::nullopt;
  return ScreenInfo{screen->name().toStdString(), pixel_rect(screen->geometry()),
                    pixel_rect(screen->availableGeometry()), screen->devicePixelRatio()};
}

// Once a native window exists its flags are the ones in force; before that only the widget has
// them. Both state and set_hints read through here, so they start from the same view.
Qt::WindowFlags flags_of(WebWindow* w) { return w->windowHandle() ? w->windowHandle()->flags() : w->windowFlags(); }

WindowHints hints_of(Qt::WindowFlags flags) {
  // The values are matched by position, so their order must follow the fields of WindowHints.
  return {flags.testFlag(Qt::FramelessWindowHint),       flags.testFlag(Qt::WindowStaysOnTopHint),
          flags.testFlag(Qt::WindowTransparentForInput), flags.testFlag(Qt::CustomizeWindowHint),
          flags.testFlag(Qt::WindowSystemMenuHint),      flags.testFlag(Qt::WindowMinimizeButtonHint),
          flags.testFlag(Qt::WindowMaximizeButtonHint),  flags.testFlag(Qt::WindowCloseButtonHint)};
}

}  // namespace

std::vector<std::string> QtWindowControl::labels() {
  std::vector<std::string> out;
  for (auto* w : host_.windows()) out.push_back(w->label());
  return out;
}

std::vector<ScreenInfo> QtWindowControl::screens() {
  std::vector<ScreenInfo> out;
  // The list Qt gives holds no null screens, so the optional has a value here.
  for (QScreen* s : QGuiApplication::screens()) out.push_back(*screen_info(s));
  return out;
}

std::optional<ScreenInfo> QtWindowControl::primary_screen() { return screen_info(QGuiApplication::primaryScreen()); }

PixelPoint QtWindowControl::cursor_position() { return pixel_point(QCursor::pos()); }

WindowState QtWindowControl::state(const std::string& label) {
  WindowState s;
  WebWindow* w = host_.window(label);
  if (!w) return s;
  s.scale = w->devicePixelRatioF();
  // The corner of the content, inside any title bar and border; the frame below is measured with
  // them.
  s.content_corner = pixel_point(w->mapToGlobal(QPoint(0, 0)));
  s.frame = pixel_rect(w->frameGeometry());
  s.content_size = pixel_size(w->size());
  s.screen = screen_info(w->screen());
  s.title = w->windowTitle().toStdString();
  // Lightness runs from 0 for black to 255 for white.
  s.background_lightness = w->palette().color(QPalette::Window).lightness();
  s.fullscreen = w->isFullScreen();
  s.minimized = w->isMinimized();
  s.maximized = w->isMaximized();
  s.focused = w->isActiveWindow();
  s.resizable = w->resizable();
  s.visible = w->isVisible();
  s.enabled = w->isEnabled();
  s.hints = hints_of(flags_of(w));
  return s;
}

void QtWindowControl::set_hints(const std::string& label, const WindowHints& hints) {
  WebWindow* w = host_.window(label);
  if (!w) return;
  // Starting from the present flags keeps those that WindowHints does not carry, such as Qt::Tool
  // or the missing shadow set when the window was made.
  Qt::WindowFlags flags = flags_of(w);
  flags.setFlag(Qt::FramelessWindowHint, hints.frameless);
  flags.setFlag(Qt::WindowStaysOnTopHint, hints.stays_on_top);
  flags.setFlag(Qt::WindowTransparentForInput, hints.transparent_for_input);
  flags.setFlag(Qt::CustomizeWindowHint, hints.customized);
  flags.setFlag(Qt::WindowSystemMenuHint, hints.system_menu);
  flags.setFlag(Qt::WindowMinimizeButtonHint, hints.minimize_button);
  flags.setFlag(Qt::WindowMaximizeButtonHint, hints.maximize_button);
  flags.setFlag(Qt::WindowCloseButtonHint, hints.close_button);
  // QWindow::setFlags changes the native window in place; QWidget::setWindowFlags would hide it.
  // The widget is told too, so that its own view of the flags stays true.
  if (QWindow* handle = w->windowHandle()) {
    // Flags first, then the input handling: the two calls below act on a window that already has
    // its new flags.
    handle->setFlags(flags);
    w->overrideWindowFlags(flags);
    if (!hints.transparent_for_input) take_input_everywhere(handle);
    // Told on every change, not only when click-through is turned on, so that it also learns when
    // to stop.
    frames_.set(handle, hints.transparent_for_input);
  } else {
    // There is no native window yet, so nothing can be hidden; the flags take effect when it is
    // created.
    w->setWindowFlags(flags);
  }
}

void QtWindowControl::set_resizable(const std::string& label, bool resizable) {
  if (WebWindow* w = host_.window(label)) w->set_resizable(resizable);
}

void QtWindowControl::set_min_size(const std::string& label, std::optional<PixelSize> size) {
  // No size lifts the limit: WebWindow then falls back to 0 by 0 as the smallest size.
  if (WebWindow* w = host_.window(label)) w->set_min_size(size ? std::optional<QSize>(qsize(*size)) : std::nullopt);
}

void QtWindowControl::set_max_size(const std::string& label, std::optional<PixelSize> size) {
  // No size puts Qt's own largest widget size back as the limit.
  if (WebWindow* w = host_.window(label)) w->set_max_size(size ? std::optional<QSize>(qsize(*size)) : std::nullopt);
}

void QtWindowControl::resize(const std::string& label, PixelSize size) {
  // Goes through resize_to because a plain resize cannot change a window whose smallest and
  // largest sizes are equal.
  if (WebWindow* w = host_.window(label)) w->resize_to(qsize(size));
}

void QtWindowControl::move(const std::string& label, PixelPoint corner) {
  // QWidget::move places the corner of the frame, not that of the content.
  if (WebWindow* w = host_.window(label)) w->move(corner.x, corner.y);
}

void QtWindowControl::close(const std::string& label) {
  // A request the page can hold back: WebWindow then asks it first.
  if (WebWindow* w = host_.window(label)) w->close();
}

void QtWindowControl::destroy(const std::string& label) {
  // Closes without asking the page, whatever it holds.
  if (WebWindow* w = host_.window(label)) w->destroy_window();
}

void QtWindowControl::minimize(const std::string& label) {
  if (WebWindow* w = host_.window(label)) w->showMinimized();
}

void QtWindowControl::set_maximized(const std::string& label, bool maximized) {
  // showNormal also ends a minimized or full-screen state, not just a maximized one.
  if (WebWindow* w = host_.window(label)) maximized ? w->showMaximized() : w->showNormal();
}

bool QtWindowControl::start_move(const std::string& label) {
  WebWindow* w = host_.window(label);
  // No edges means a move; start_resize passes a set of edges to the same function.
  return w && start_pointer_move(w->windowHandle(), std::nullopt);
}

bool QtWindowControl::start_resize(const std::string& label, WindowEdges edges) {
  WebWindow* w = host_.window(label);
  // Edges combine, so top and left together mean the top left corner. They are worked out before
  // the window is checked, which is harmless as they do not depend on it.
  Qt::Edges qt_edges;
  qt_edges.setFlag(Qt::TopEdge, edges.top);
  qt_edges.setFlag(Qt::BottomEdge, edges.bottom);
  qt_edges.setFlag(Qt::LeftEdge, edges.left);
  qt_edges.setFlag(Qt::RightEdge, edges.right);
  return w && start_pointer_move(w->windowHandle(), qt_edges);
}

}  // namespace vemora
