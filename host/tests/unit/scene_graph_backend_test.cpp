/*
 * Checks, row by row, which scene graph backend is chosen from two facts: whether the user named a
 * backend, and the GL renderer's name, if there is one. A user's own choice wins over everything
 * else. Without it, a software renderer, an empty name or no GL context leads to software raster.
 */
#include "core/shell/scene_graph_backend.h"

#include <gtest/gtest.h>

namespace vemora {
namespace {

struct Case {
  const char* what;
  SceneGraphFacts facts;
  SceneGraphBackend expected;
};

TEST(SceneGraphBackend, SoftwareRasterOnlyWithoutAGpuAndWithoutTheUsersOwnChoice) {
  // The AMD row has "LLVM" in its name and still counts as a GPU, so that word alone must not mark
  // a software renderer. The "Software Rasterizer" row needs a match that ignores case.
  const Case cases[] = {
      {"Mesa llvmpipe", {false, "llvmpipe (LLVM 15.0.6, 256 bits)"}, SceneGraphBackend::SoftwareRaster},
      {"Mesa softpipe", {false, "softpipe"}, SceneGraphBackend::SoftwareRaster},
      {"old swrast", {false, "Mesa DRI swrast"}, SceneGraphBackend::SoftwareRaster},
      {"generic software name, any case", {false, "Software Rasterizer"}, SceneGraphBackend::SoftwareRaster},
      {"no GL context", {false, std::nullopt}, SceneGraphBackend::SoftwareRaster},
      {"empty renderer", {false, ""}, SceneGraphBackend::SoftwareRaster},
      {"Intel GPU", {false, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, SceneGraphBackend::QtDefault},
      {"AMD GPU", {false, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"}, SceneGraphBackend::QtDefault},
      {"NVIDIA GPU", {false, "NVIDIA GeForce GTX 1660/PCIe/SSE2"}, SceneGraphBackend::QtDefault},
      {"user named a backend, llvmpipe", {true, "llvmpipe (LLVM 15.0.6, 256 bits)"}, SceneGraphBackend::QtDefault},
      {"user named a backend, no GL", {true, std::nullopt}, SceneGraphBackend::QtDefault},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_scene_graph_backend(c.facts), c.expected) << c.what;
}

}  // namespace
}  // namespace vemora
