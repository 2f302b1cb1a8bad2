#pragma once

#include "core/shell/scene_graph_backend.h"

namespace vemora {

class LogSink;

// Looks at the display's OpenGL and, where it is drawn by the CPU, switches Qt Quick (which
// composes the web view) to its software raster backend. Call after the application object
// exists and before the first web view or profile. Answers what it chose.
SceneGraphBackend select_scene_graph_backend(LogSink& log);

}  // namespace vemora
