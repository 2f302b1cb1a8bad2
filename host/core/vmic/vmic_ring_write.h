#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// Writes little-endian f32 samples (4 bytes each) at the writer's position, pulled back to just
// ahead of the reader when it ran too far ahead or fell behind, then publishes `write_pos`.
// The header is the driver's and untrusted: a capacity outside 1..VMIC_RING_SLOTS or a read
// position past k_vmic_max_position is refused with a message and nothing is stored.
std::optional<std::string> write_vmic_samples(VmicRingView ring, std::span<const std::uint8_t> bytes);

}  // namespace vemora
