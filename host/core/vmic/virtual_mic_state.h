#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/runtime/poisonable_mutex.h"
#include "core/vmic/vmic_ring_mapping.h"

namespace vemora {

// The virtual microphone's hold on the driver's ring.
struct VirtualMicState {
  static constexpr const char* type_name = "VirtualMicState";

  PoisonableMutex ring_lock;
  std::optional<VmicRingMapping> ring;  // guarded by ring_lock
  // Set while running when the driver let the mapped ring go (it was restarted or ended): writes
  // then look for its ring again instead of feeding one nobody reads. Guarded by ring_lock.
  bool ring_lost = false;

  // Read by virtual_mic_write before it takes the lock, so writes while stopped cost nothing.
  std::atomic<bool> running{false};

  // virtual_mic_write decodes into this buffer; it only runs on the UI thread, and keeping the
  // buffer means a warmed-up write allocates nothing.
  std::vector<std::uint8_t> decoded;
};

}  // namespace vemora
