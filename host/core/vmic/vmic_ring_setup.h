#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// The header a driver writes once its ring is usable.
inline constexpr std::uint32_t k_vmic_ring_ready = 1;

// The driver's set-up of its ring: `capacity` slots in use and `header`. Positions are kept, so
// that a program writing into the ring goes on where it was, unless no writer can have reached
// them.
void set_up_vmic_ring(VmicRingView ring, std::uint32_t capacity, std::uint32_t header);

// What in `ring` is not as its driver set it up, with `capacity` and `header`, as one line
// ("header 0, capacity 0"); nothing when all of it is.
std::optional<std::string> vmic_ring_setup_fault(VmicRingView ring, std::uint32_t capacity, std::uint32_t header);

}  // namespace vemora
