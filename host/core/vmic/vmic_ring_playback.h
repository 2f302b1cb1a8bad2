#pragma once
#include <span>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// The driver's side of the ring, as the Linux stand-in plays it: fills `out` with the samples
// from `read_pos` on, silence where nothing was written yet, clears each slot it has taken
// (so a span the writer skipped plays as silence next time round) and advances `read_pos`
// by the length of `out`. A ring whose capacity is out of range plays silence.
void play_vmic_ring(VmicRingView ring, std::span<float> out);

}  // namespace vemora
