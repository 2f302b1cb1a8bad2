/*
 * Answers pointer queries over one X connection, opened on first use and reopened by the next
 * query once it has broken. The primary monitor's origin is read while connecting and subtracted
 * from each position, so it stays as it was until a reconnect.
 */
#include "linux/x11_cursor.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace vemora {

X11Cursor::~X11Cursor() {
  if (connection_) xcb_disconnect(connection_);
}

// Runs with mutex_ held by cursor_position. The members are set only after the new connection has
// proved usable.
bool X11Cursor::connect() {
  if (connection_ && !xcb_connection_has_error(connection_)) return true;
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return false;
  }
  connection_ = c;
  root_ = it.data->root;
  // Positions are relative to the primary monitor, as the page expects: left of or above it is negative.
  primary_x_ = primary_y_ = 0;
  auto primary = xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, root_), nullptr);
  if (primary && primary->output != XCB_NONE) {
    auto info = xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME), nullptr);
    if (info && info->crtc != XCB_NONE) {
      auto crtc = xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, info->crtc, XCB_CURRENT_TIME), nullptr);
      if (crtc) {
        primary_x_ = crtc->x;
        primary_y_ = crtc->y;
      }
      std::free(crtc);
    }
    std::free(info);
  }
  std::free(primary);
  return true;
}

std::optional<std::pair<std::int32_t, std::int32_t>> X11Cursor::cursor_position() {
  std::lock_guard lock(mutex_);
  if (!connect()) return std::nullopt;
  auto reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
  if (!reply) return std::nullopt;
  // With the primary monitor at x 1920, a pointer at root x 100 gives -1820.
  std::pair<std::int32_t, std::int32_t> at{reply->root_x - primary_x_, reply->root_y - primary_y_};
  std::free(reply);
  return at;
}

}  // namespace vemora
