#pragma once
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vemora {

// The region the audio driver shares with us: a 40-byte header, then mono float slots.
inline constexpr std::size_t VMIC_RING_BYTES = 384040;
inline constexpr std::uint32_t VMIC_RING_SLOTS = 96000;
// A lead the writer gains when its writes come bunched after a late moment is kept, up to
// VMIC_MAX_LAG (100 ms at 48 kHz): only a lag beyond it is pulled back, to VMIC_RESYNC_LEAD (30 ms).
inline constexpr std::uint64_t VMIC_MAX_LAG = 4800;
inline constexpr std::uint64_t VMIC_RESYNC_LEAD = 1440;

inline constexpr const char* k_vmic_section_name = "Global\\vemora_vmic_ring";

namespace vmic_offsets {
inline constexpr std::size_t header = 0;
inline constexpr std::size_t capacity = 16;
inline constexpr std::size_t write_pos = 24;
inline constexpr std::size_t read_pos = 32;
inline constexpr std::size_t samples = 40;
}  // namespace vmic_offsets

static_assert(vmic_offsets::samples + std::size_t{VMIC_RING_SLOTS} * 4 == VMIC_RING_BYTES);
// The layout is little-endian; so is every machine we build for.
static_assert(std::endian::native == std::endian::little);

// Typed access to a mapped region of VMIC_RING_BYTES bytes (page-aligned, so every field is
// naturally aligned). Positions are single aligned 64-bit words shared with another process.
class VmicRingView {
 public:
  explicit VmicRingView(std::uint8_t* base) : base_(base) {}

  std::uint32_t header() const { return u32(vmic_offsets::header).load(std::memory_order_acquire); }
  std::uint32_t capacity() const { return u32(vmic_offsets::capacity).load(std::memory_order_acquire); }
  std::uint64_t write_pos() const { return u64(vmic_offsets::write_pos).load(std::memory_order_acquire); }
  std::uint64_t read_pos() const { return u64(vmic_offsets::read_pos).load(std::memory_order_acquire); }
  void store_write_pos(std::uint64_t p) { u64(vmic_offsets::write_pos).store(p, std::memory_order_release); }
  void store_read_pos(std::uint64_t p) { u64(vmic_offsets::read_pos).store(p, std::memory_order_release); }

  // The sample slots in the view; `slot` below VMIC_RING_SLOTS.
  float slot(std::uint32_t slot) const { return sample(slot).load(std::memory_order_relaxed); }
  void store_slot(std::uint32_t slot, float value) { sample(slot).store(value, std::memory_order_relaxed); }

  // For the driver side only.
  void store_header(std::uint32_t v) { u32(vmic_offsets::header).store(v, std::memory_order_release); }
  void store_capacity(std::uint32_t v) { u32(vmic_offsets::capacity).store(v, std::memory_order_release); }

 private:
  std::atomic_ref<std::uint32_t> u32(std::size_t offset) const {
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(base_ + offset));
  }
  std::atomic_ref<std::uint64_t> u64(std::size_t offset) const {
    return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(base_ + offset));
  }
  std::atomic_ref<float> sample(std::uint32_t slot) const {
    return std::atomic_ref<float>(*reinterpret_cast<float*>(base_ + vmic_offsets::samples + std::size_t{slot} * 4));
  }

  std::uint8_t* base_;
};

// Above this a running position is nonsense: it cannot be reached in millennia at 48 kHz, and
// everything below it leaves room to add a write without overflow.
inline constexpr std::uint64_t k_vmic_max_position = std::uint64_t{1} << 62;

}  // namespace vemora
