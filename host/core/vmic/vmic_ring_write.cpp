#include "core/vmic/vmic_ring_write.h"

#include <cmath>
#include <cstring>

namespace vemora {

namespace {

float clamp_sample(float v) {
  if (std::isnan(v)) return v;
  return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

}  // namespace

std::optional<std::string> write_vmic_samples(VmicRingView ring, std::span<const std::uint8_t> bytes) {
  const std::uint64_t w = ring.write_pos();
  const std::uint64_t r = ring.read_pos();
  const std::uint32_t c = ring.capacity();
  if (c == 0 || c > VMIC_RING_SLOTS)
    return "shared ring capacity " + std::to_string(c) + " is outside 1.." + std::to_string(VMIC_RING_SLOTS);
  if (r > k_vmic_max_position) return "shared ring read position " + std::to_string(r) + " is out of range";

  const std::uint64_t n = bytes.size() / 4;
  const std::uint64_t lag = w >= r ? w - r : 0;
  const std::uint64_t start = (lag > VMIC_MAX_LAG || r > w) ? r + VMIC_RESYNC_LEAD : w;

  // More than `capacity` samples would wrap onto their own slots: only the last lap stays, so
  // store just that one and leave the same ring behind.
  const std::uint64_t skip = n > c ? n - c : 0;
  std::uint32_t slot = static_cast<std::uint32_t>((start + skip) % c);
  for (std::uint64_t i = skip; i < n; ++i) {
    float v;
    std::memcpy(&v, bytes.data() + i * 4, 4);
    ring.store_slot(slot, clamp_sample(v));
    if (++slot == c) slot = 0;
  }
  ring.store_write_pos(start + n);
  return std::nullopt;
}

}  // namespace vemora
