/*
 * Gathers what is known about the display's OpenGL, lets choose_scene_graph_backend decide, and
 * applies the answer to Qt Quick when it is the software one. A backend named in the environment
 * is passed on as a fact and spares the OpenGL probe.
 */
#include "linux/qt/scene_graph_selection.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "ports/log_sink.h"

namespace vemora {

namespace {

bool backend_named_by_environment() {
  return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

std::optional<std::string> gl_renderer() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // Having no usable context is an answer too: the renderer stays unset, and the log line says "no
  // context".
  if (!context.create() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  // The name is copied while the context is current, since the driver owns the text.
  std::optional<std::string> renderer = name ? std::optional<std::string>(name) : std::nullopt;
  context.doneCurrent();
  return renderer;
}

}  // namespace

SceneGraphBackend select_scene_graph_backend(LogSink& log) {
  SceneGraphFacts facts;
  facts.backend_named = backend_named_by_environment();
  if (!facts.backend_named) facts.gl_renderer = gl_renderer();
  const auto backend = choose_scene_graph_backend(facts);
  if (backend == SceneGraphBackend::SoftwareRaster) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    log.line("[window] OpenGL is drawn by the CPU (" + facts.gl_renderer.value_or("no context") +
             "): the web view is composed by the software raster backend");
  }
  return backend;
}

}  // namespace vemora
