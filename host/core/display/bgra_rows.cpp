/*
 * Copies a mapped surface with four bytes per pixel into a packed three-byte buffer, clipped to
 * the smaller of the two sizes.
 */
#include "core/display/bgra_rows.h"

#include <algorithm>
#include <cstddef>

namespace vemora {

void bgra_rows_to_rgb(const MappedSurface& surface, std::span<std::uint8_t> rgb, std::uint32_t width,
                      std::uint32_t height) {
  if (!surface.data) return;
  const std::size_t rows = std::min(height, surface.height);
  const std::size_t columns = std::min(width, surface.width);
  // Nothing is written when the buffer cannot hold the clipped rows at full `width`.
  if (rgb.size() < rows * width * 3) return;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* in = surface.data + y * surface.row_pitch;
    std::uint8_t* out = rgb.data() + y * width * 3;
    for (std::size_t i = 0; i < columns; ++i, in += 4, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

}  // namespace vemora
