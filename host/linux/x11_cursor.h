#pragma once
#include <mutex>

#include "ports/shell_system.h"

struct xcb_connection_t;

namespace vemora {

// Reads the pointer from the X server: one round trip per call on a connection kept open.
class X11Cursor : public CursorReader {
 public:
  ~X11Cursor() override;
  std::optional<std::pair<std::int32_t, std::int32_t>> cursor_position() override;

 private:
  bool connect();
  std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
  std::int32_t primary_x_ = 0, primary_y_ = 0;
};

}  // namespace vemora
