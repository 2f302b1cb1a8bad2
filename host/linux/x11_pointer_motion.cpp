/*
 * Opens its own X connection and subscribes to raw motion on the root window of the default
 * screen. The constructor either completes every step or disconnects and leaves the object inert,
 * with no descriptor, no moves and broken() true. After that, take_moves empties the event queue
 * and reduces it to one yes or no.
 */
#include "linux/x11_pointer_motion.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace vemora {

namespace {

// Raw events reach a client whatever grabs are active only from XInput 2.2 on.
bool has_xinput_2_2(xcb_connection_t* c, std::uint8_t& opcode) {
  // This reply belongs to xcb's cache and must not be freed, unlike the version reply below.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
  if (!extension || !extension->present) return false;
  opcode = extension->major_opcode;
  auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
  bool ok = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
  std::free(version);
  return ok;
}

}  // namespace

X11PointerMotion::X11PointerMotion() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || !has_xinput_2_2(c, xinput_opcode_)) {
    xcb_disconnect(c);
    return;
  }
  // The mask bits must directly follow the header in memory; the 1 is their length in 4-byte
  // units.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
  // The checked form lets a refusal be caught here instead of arriving later as an event.
  auto cookie = xcb_input_xi_select_events_checked(c, it.data->root, 1, &mask.head);
  if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
    std::free(error);
    xcb_disconnect(c);
    return;
  }
  connection_ = c;
  fd_ = xcb_get_file_descriptor(c);
}

X11PointerMotion::~X11PointerMotion() {
  if (connection_) xcb_disconnect(connection_);
}

bool X11PointerMotion::take_moves() {
  if (!connection_) return false;
  bool moved = false;
  // Read until empty: events xcb has already buffered would not make the descriptor readable
  // again.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // Masks off the top bit, which marks events sent by another client.
    if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
      auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
      if (generic->extension == xinput_opcode_ && generic->event_type == XCB_INPUT_RAW_MOTION) moved = true;
    }
    std::free(event);
  }
  return moved;
}

bool X11PointerMotion::broken() const { return !connection_ || xcb_connection_has_error(connection_); }

}  // namespace vemora
