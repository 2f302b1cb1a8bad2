#include "linux/qt/qt_window_placer.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "linux/qt/web_window.h"
#include "linux/qt/web_windows.h"

namespace vemora {

std::optional<std::string> QtWindowPlacer::set_outer_geometry(const std::string& label, std::int32_t x, std::int32_t y,
                                                              std::int32_t width, std::int32_t height) {
  WebWindow* w = windows_.find(label);
  if (!w) return "the calling window no longer exists";
  // Physical pixels relative to the primary monitor, like the cursor position.
  double scale = w->devicePixelRatioF();
  QScreen* primary = QGuiApplication::primaryScreen();
  QPoint origin = primary ? primary->geometry().topLeft() : QPoint();
  QPoint position = QPoint(static_cast<int>(x / scale), static_cast<int>(y / scale)) + origin;
  if (w->windowFlags().testFlag(Qt::FramelessWindowHint)) {
    // Without a frame the outer rectangle is the window itself. The frame margins Qt knows may
    // still be those of a frame the window manager is only now taking away.
    w->setGeometry(QRect(position, QSize(std::max(0, static_cast<int>(width / scale)),
                                         std::max(0, static_cast<int>(height / scale)))));
    return std::nullopt;
  }
  QSize frame = w->frameGeometry().size() - w->size();
  w->move(position);
  w->resize(std::max(0, static_cast<int>(width / scale) - frame.width()),
            std::max(0, static_cast<int>(height / scale) - frame.height()));
  return std::nullopt;
}

}  // namespace vemora
