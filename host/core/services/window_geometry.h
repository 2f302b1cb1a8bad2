#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/reply.h"
#include "ports/window_control.h"

namespace vemora {

// The page sees positions in physical pixels relative to the primary monitor's top-left corner,
// so that positions left of or above it are negative; sizes in physical pixels.
class PageCoordinates {
 public:
  PageCoordinates(const std::optional<ScreenInfo>& primary, std::vector<ScreenInfo> screens);

  Json point(PixelPoint logical, double scale) const;
  static Json size(PixelSize logical, double scale);
  Json monitor(const std::optional<ScreenInfo>& screen) const;
  // The global logical position that the page's physical `point` names at `scale`.
  PixelPoint logical(PixelPoint physical, double scale) const;
  // The monitor whose physical rectangle, as `monitor` describes it, holds `physical`.
  std::optional<ScreenInfo> screen_at_physical(PixelPoint physical) const;
  // The scale of the monitor under a logical position; 1 outside every monitor.
  double scale_at(PixelPoint logical) const;

 private:
  PixelPoint origin_;
  std::vector<ScreenInfo> screens_;
};

// "NorthEast" → the top and right edges.
WindowEdges edges_of(const std::string& direction);

// Without any button hint a window gets every title-bar button, so a button is turned off by
// naming the others.
bool has_button(const WindowHints& hints, bool WindowHints::*button);
WindowHints with_button(WindowHints hints, bool WindowHints::*button, bool on);

}  // namespace vemora
