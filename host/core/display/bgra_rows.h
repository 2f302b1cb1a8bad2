#pragma once
#include <cstdint>
#include <span>

#include "ports/display_capture.h"

namespace vemora {

// Writes the surface's B, G, R, A pixels into `rgb` as packed R, G, B rows of `width` pixels.
// A surface smaller than width x height (an output that came back smaller) fills only its part;
// the rest keeps what it held.
void bgra_rows_to_rgb(const MappedSurface& surface, std::span<std::uint8_t> rgb, std::uint32_t width,
                      std::uint32_t height);

}  // namespace vemora
