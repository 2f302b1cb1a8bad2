#pragma once
#include <string>
#include <string_view>

#include "base/reply.h"

namespace vemora {

// Events to the pages of the program's windows.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual void broadcast(std::string_view event, const Json& payload) = 0;
  // Nothing happens when no window has the label.
  virtual void send_to(const std::string& label, std::string_view event, const Json& payload) = 0;
  // While held, a close of the window asks its page first.
  virtual void hold_close(const std::string& label, bool hold) = 0;
  // While watched, each move of the pointer reaches the window's page as "cursor-moved".
  virtual void watch_pointer(const std::string& label, bool watch) = 0;
};

}  // namespace vemora
