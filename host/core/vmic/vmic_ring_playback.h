#pragma once
#include <cstddef>
#include <span>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// The driver's side of the ring, as the Linux stand-in reads it: moves the samples written from
// `read_pos` on (at most `out.size()`) into `out`, clears each slot it has taken (so a span the
// writer skipped reads as silence next time round) and advances `read_pos` by their count, which
// it returns. It never reads past `write_pos`. A ring whose capacity is out of range gives nothing.
std::size_t take_vmic_ring(VmicRingView ring, std::span<float> out);

// Silence went out in place of samples the writer has not written: `read_pos` moves on by `n`,
// as a reader on the clock would, so a program watching it sees the microphone being read; the
// writer's next write then restarts its lead.
void pass_vmic_silence(VmicRingView ring, std::uint64_t n);

// Drops whatever waits in the ring (`read_pos` := `write_pos`): what was written while nobody
// recorded is stale by the time someone does.
void skip_vmic_backlog(VmicRingView ring);

}  // namespace vemora
