#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/runtime/poisonable_mutex.h"

namespace vemora {

// The newest whole JPEG file of the display capture, or nothing. The lock is held only to swap,
// copy or drop the buffer.
class FrameSlot {
 public:
  // Takes the frame in place of the previous one; a broken lock drops it.
  void replace(std::vector<std::uint8_t> frame);
  void clear();
  // A copy of the frame; empty when there is none or the lock is broken.
  std::vector<std::uint8_t> copy();

  PoisonableMutex& lock_for_tests() { return lock_; }

 private:
  PoisonableMutex lock_;
  std::optional<std::vector<std::uint8_t>> frame_;  // guarded by lock_
};

// The process's one slot, empty at start.
FrameSlot& latest_frame();

}  // namespace vemora
