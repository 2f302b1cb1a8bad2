/*
 * Converts between the desktop's logical pixels and the physical pixels pages see, and works out
 * resize edges and title bar buttons. Page positions count from the primary screen's corner, so
 * that origin is subtracted before scaling and added back after dividing. Sizes are only scaled.
 */
#include "core/services/window_geometry.h"

#include <cmath>

namespace vemora {

namespace {

// Rounds to the nearest pixel, halves away from zero: 101 at 1.5 is 151.5 and gives 152.
int scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

// The right and bottom borders are outside, so a point on the line between two adjoining screens
// belongs to just one.
bool holds(const PixelRect& rect, PixelPoint p) {
  return p.x >= rect.corner.x && p.x < rect.corner.x + rect.size.width && p.y >= rect.corner.y &&
         p.y < rect.corner.y + rect.size.height;
}

bool any_button(const WindowHints& hints) {
  return hints.system_menu || hints.minimize_button || hints.maximize_button || hints.close_button;
}

}  // namespace

PageCoordinates::PageCoordinates(const std::optional<ScreenInfo>& primary, std::vector<ScreenInfo> screens)
    : origin_(primary ? primary->geometry.corner : PixelPoint{}), screens_(std::move(screens)) {}

// With the origin at x 1920 and a scale of 2, logical 2020 becomes (2020 - 1920) * 2 = 200.
Json PageCoordinates::point(PixelPoint logical, double scale) const {
  return {{"x", scaled(logical.x - origin_.x, scale)}, {"y", scaled(logical.y - origin_.y, scale)}};
}

Json PageCoordinates::size(PixelSize logical, double scale) {
  return {{"width", scaled(logical.width, scale)}, {"height", scaled(logical.height, scale)}};
}

Json PageCoordinates::monitor(const std::optional<ScreenInfo>& screen) const {
  if (!screen) return nullptr;
  return {{"name", screen->name},
          {"position", point(screen->geometry.corner, screen->scale)},
          {"size", size(screen->geometry.size, screen->scale)},
          {"scaleFactor", screen->scale}};
}

// The reverse of `point`: 200 at scale 2 with origin 1920 is 100 + 1920 = 2020. The scale must not
// be zero, and rounding can shift a round trip slightly.
PixelPoint PageCoordinates::logical(PixelPoint physical, double scale) const {
  return {static_cast<int>(std::lround(physical.x / scale)) + origin_.x,
          static_cast<int>(std::lround(physical.y / scale)) + origin_.y};
}

// Each screen is scaled by its own factor, so the rectangles of screens with different scales may
// overlap; the first match in list order is returned.
std::optional<ScreenInfo> PageCoordinates::screen_at_physical(PixelPoint physical) const {
  for (const auto& screen : screens_) {
    double scale = screen.scale;
    PixelRect rect{{scaled(screen.geometry.corner.x - origin_.x, scale), scaled(screen.geometry.corner.y - origin_.y, scale)},
                   {scaled(screen.geometry.size.width, scale), scaled(screen.geometry.size.height, scale)}};
    if (holds(rect, physical)) return screen;
  }
  return std::nullopt;
}

// A point on no screen gets a scale of 1.0.
double PageCoordinates::scale_at(PixelPoint logical) const {
  for (const auto& screen : screens_)
    if (holds(screen.geometry, logical)) return screen.scale;
  return 1.0;
}

// Looks for each side's name within the text, so "NorthEast" sets north and east; a text naming no
// side sets none.
WindowEdges edges_of(const std::string& direction) {
  auto names = [&](const char* side) { return direction.find(side) != std::string::npos; };
  return {names("North"), names("South"), names("West"), names("East")};
}

// Hints with no button set and not marked as customized mean that nothing was chosen, which counts
// as having every button.
bool has_button(const WindowHints& hints, bool WindowHints::*button) {
  if (!any_button(hints) && !hints.customized) return true;
  return hints.*button;
}

// With no button set, all four are switched on before the one change. Switching minimize off then
// leaves the system menu, maximize and close on, where a plain assignment would leave none.
WindowHints with_button(WindowHints hints, bool WindowHints::*button, bool on) {
  if (!any_button(hints)) hints.system_menu = hints.minimize_button = hints.maximize_button = hints.close_button = true;
  hints.*button = on;
  return hints;
}

}  // namespace vemora
