#include "core/shell/scene_graph_backend.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vemora {

bool is_software_gl_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Mesa's CPU rasterisers, old and new, and the generic name of the one without a driver.
  constexpr std::array<std::string_view, 4> k_software = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::any_of(k_software.begin(), k_software.end(),
                     [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

SceneGraphBackend choose_scene_graph_backend(const SceneGraphFacts& facts) {
  if (facts.backend_named) return SceneGraphBackend::QtDefault;
  // No GL at all: Qt would fall back by itself, at the price of a failed attempt per window.
  if (!facts.gl_renderer || facts.gl_renderer->empty()) return SceneGraphBackend::SoftwareRaster;
  return is_software_gl_renderer(*facts.gl_renderer) ? SceneGraphBackend::SoftwareRaster : SceneGraphBackend::QtDefault;
}

}  // namespace vemora
