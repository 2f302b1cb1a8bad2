/*
 * Empties the input shape of the frames around chosen X11 clients and keeps it empty. set() starts
 * and ends this for a window; in between, the event filter watches for reparenting and shape
 * changes and runs shape_frames again. Both work on frames_, where a key marks a client as
 * click-through and its list says which frames must be restored later. The filter only observes:
 * it returns false for every event, so Qt still handles them.
 */
#include "linux/qt/x11_frame_click_through.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace vemora {

namespace {

xcb_connection_t* qt_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The windows between the client and the root: the window manager's frames, innermost first.
std::vector<xcb_window_t> frames_of(xcb_connection_t* connection, xcb_window_t client) {
  std::vector<xcb_window_t> frames;
  xcb_window_t w = client;
  // A bound against a tree that changes while it is read.
  for (int depth = 0; depth < 8; ++depth) {
    // Each step is a round trip to the server. A client below two frames gives {inner, outer}; one
    // directly below the root gives an empty list.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, w), nullptr);
    if (!tree) break;
    const xcb_window_t parent = tree->parent;
    const xcb_window_t root = tree->root;
    // The reply is ours to free, so both ids are copied out first.
    std::free(tree);
    if (parent == XCB_NONE || parent == root) break;
    frames.push_back(parent);
    w = parent;
  }
  return frames;
}

}  // namespace

X11FrameClickThrough::X11FrameClickThrough() {
  xcb_connection_t* connection = qt_connection();
  if (!connection || !QCoreApplication::instance()) return;
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
  if (!shape || !shape->present) return;
  // The server assigns extension event numbers at run time, so this one has to be computed from
  // the extension's base.
  shape_notify_ = shape->first_event + XCB_SHAPE_NOTIFY;
  QCoreApplication::instance()->installNativeEventFilter(this);
  installed_ = true;
}

X11FrameClickThrough::~X11FrameClickThrough() {
  if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11FrameClickThrough::set(QWindow* window, bool click_through) {
  if (!installed_ || !window || !window->handle()) return;
  const auto client = static_cast<std::uint32_t>(window->winId());
  if (click_through) {
    shape_frames(client);
  } else if (frames_.count(client)) {
    release_frames(client);
    // Erased only after release_frames has read the list. From here on the filter ignores this
    // client.
    frames_.erase(client);
  }
}

void X11FrameClickThrough::shape_frames(std::uint32_t client) {
  xcb_connection_t* connection = qt_connection();
  if (!connection) return;
  std::vector<xcb_window_t> frames = frames_of(connection, client);
  // The look-up creates the entry even when there is no frame yet, so a later reparent of the
  // client is still recognised.
  for (xcb_window_t old : frames_[client]) {
    // A frame the client has left belongs to the window manager again.
    if (std::find(frames.begin(), frames.end(), old) == frames.end()) xcb_shape_select_input(connection, old, 0);
  }
  for (xcb_window_t frame : frames) {
    xcb_shape_select_input(connection, frame, 1);
    // Setting zero rectangles makes the input region empty, so the frame takes no pointer input.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, frame, 0, 0, 0,
                         nullptr);
  }
  frames_[client] = frames;
  xcb_flush(connection);
}

void X11FrameClickThrough::release_frames(std::uint32_t client) {
  xcb_connection_t* connection = qt_connection();
  if (!connection) return;
  for (xcb_window_t frame : frames_[client]) {
    // Deselected first, so that the reset below is not reported back to this filter.
    xcb_shape_select_input(connection, frame, 0);
    // A mask of None: the input area is the whole frame, at whatever size it takes later.
    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, frame, 0, 0, XCB_NONE);
  }
  xcb_flush(connection);
}

bool X11FrameClickThrough::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (frames_.empty() || type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // The top bit marks events sent by another client and is dropped before comparing.
  const std::uint8_t kind = event->response_type & ~0x80;
  if (kind == XCB_REPARENT_NOTIFY) {
    auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
    if (frames_.count(reparent->window)) shape_frames(reparent->window);
  } else if (shape_notify_ && kind == shape_notify_) {
    auto* shape = reinterpret_cast<xcb_shape_notify_event_t*>(event);
    if (shape->shape_kind != XCB_SHAPE_SK_INPUT) return false;
    // Our own empty shape comes back with empty extents; anything else is the window manager's.
    if (shape->shaped && shape->extents_width == 0 && shape->extents_height == 0) return false;
    for (auto& [client, frames] : frames_) {
      if (std::find(frames.begin(), frames.end(), shape->affected_window) != frames.end()) {
        // Reads the frames afresh and empties their shapes again.
        shape_frames(client);
        break;
      }
    }
  }
  return false;
}

}  // namespace vemora
