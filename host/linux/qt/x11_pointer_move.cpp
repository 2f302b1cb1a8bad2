#include "linux/qt/x11_pointer_move.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vemora {

namespace {

// Asks the X server itself: the release of a tap may still wait in our queue.
bool left_button_down(xcb_connection_t* connection) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  if (screens.rem == 0) return false;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screens.data->root), nullptr), &std::free);
  return reply && (reply->mask & XCB_BUTTON_MASK_1);
}

}  // namespace

bool start_pointer_move(QWindow* window, std::optional<Qt::Edges> edges) {
  if (!window) return false;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Nothing to move: the press has already ended.
  if (x11 && x11->connection() && !left_button_down(x11->connection())) return true;
  return edges ? window->startSystemResize(*edges) : window->startSystemMove();
}

}  // namespace vemora
