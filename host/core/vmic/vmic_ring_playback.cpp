/*
 * Consumes the ring by moving read_pos, whether samples are taken, silence is passed or a backlog
 * is dropped; write_pos is only read here.
 */
#include "core/vmic/vmic_ring_playback.h"

#include <algorithm>

namespace vemora {

std::size_t take_vmic_ring(VmicRingView ring, std::span<float> out) {
  const std::uint64_t r = ring.read_pos();
  const std::uint64_t w = ring.write_pos();
  const std::uint32_t c = ring.capacity();
  // The reader may be ahead after pass_vmic_silence; returning here keeps w - r from wrapping to a
  // huge count.
  if (c == 0 || c > VMIC_RING_SLOTS || w <= r) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({w - r, out.size(), c}));
  std::uint32_t slot = static_cast<std::uint32_t>(r % c);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = ring.slot(slot);
    ring.store_slot(slot, 0.0f);
    if (++slot == c) slot = 0;
  }
  ring.store_read_pos(r + n);
  return n;
}

void pass_vmic_silence(VmicRingView ring, std::uint64_t n) { ring.store_read_pos(ring.read_pos() + n); }

void skip_vmic_backlog(VmicRingView ring) {
  const std::uint64_t w = ring.write_pos();
  if (w > ring.read_pos()) ring.store_read_pos(w);
}

}  // namespace vemora
