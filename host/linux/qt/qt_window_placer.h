#pragma once
#include "ports/shell_system.h"

namespace vemora {

class WebWindows;

// Places a window's outer rectangle, in physical pixels relative to the primary monitor.
class QtWindowPlacer : public WindowPlacer {
 public:
  explicit QtWindowPlacer(WebWindows& windows) : windows_(windows) {}
  std::optional<std::string> set_outer_geometry(const std::string& window_label, std::int32_t x, std::int32_t y,
                                                std::int32_t width, std::int32_t height) override;

 private:
  WebWindows& windows_;
};

}  // namespace vemora
