#include "core/vmic/vmic_ring_playback.h"

#include <algorithm>

namespace vemora {

void play_vmic_ring(VmicRingView ring, std::span<float> out) {
  const std::uint64_t r = ring.read_pos();
  const std::uint64_t w = ring.write_pos();
  const std::uint32_t c = ring.capacity();
  std::fill(out.begin(), out.end(), 0.0f);
  if (c == 0 || c > VMIC_RING_SLOTS) return;
  const std::uint64_t written = w > r ? std::min<std::uint64_t>(w - r, out.size()) : 0;
  std::uint32_t slot = static_cast<std::uint32_t>(r % c);
  for (std::uint64_t i = 0; i < written; ++i) {
    out[i] = ring.slot(slot);
    ring.store_slot(slot, 0.0f);
    if (++slot == c) slot = 0;
  }
  ring.store_read_pos(r + out.size());
}

}  // namespace vemora
