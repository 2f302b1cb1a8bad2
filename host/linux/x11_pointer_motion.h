#pragma once
#include <cstdint>

struct xcb_connection_t;

namespace vemora {

// Tells when the pointer moved anywhere on the screen: XInput2 raw motion on the root window,
// which the X server sends whatever window the pointer is over, so nobody has to poll for it.
// The caller waits on `fd()` becoming readable, then calls `take_moves`.
class X11PointerMotion {
 public:
  X11PointerMotion();
  ~X11PointerMotion();
  X11PointerMotion(const X11PointerMotion&) = delete;
  X11PointerMotion& operator=(const X11PointerMotion&) = delete;

  // -1 when there is no X server or it has no XInput 2.2.
  int fd() const { return fd_; }
  // Reads what arrived: true when the pointer moved since the last call.
  bool take_moves();
  // The connection broke: nothing more will come, and its descriptor stays readable.
  bool broken() const;

 private:
  xcb_connection_t* connection_ = nullptr;
  std::uint8_t xinput_opcode_ = 0;
  int fd_ = -1;
};

}  // namespace vemora
