#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// What composes the web view into the window. On a software OpenGL (no GPU), every frame the
// page sends is uploaded and drawn again by the CPU through GL; the scene graph's own software
// raster backend draws the same frame for about half of that.
enum class SceneGraphBackend { QtDefault, SoftwareRaster };

struct SceneGraphFacts {
  // The user (or the environment) named a backend already: theirs stands.
  bool backend_named = false;
  // GL_RENDERER of a context made on the display; empty when no context could be made.
  std::optional<std::string> gl_renderer;
};

// True for the renderers Mesa draws on the CPU.
bool is_software_gl_renderer(std::string_view renderer);

SceneGraphBackend choose_scene_graph_backend(const SceneGraphFacts& facts);

}  // namespace vemora
