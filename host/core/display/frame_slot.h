#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/runtime/poisonable_mutex.h"

namespace vemora {

// The newest whole JPEG file of the display capture, or nothing. The lock is held only to swap,
// copy or drop the buffer. It also tells whether its frame was taken, so that the capture encodes
// no faster than the page reads.
class FrameSlot {
 public:
  // Takes the frame in place of the previous one; a broken lock drops it.
  void replace(std::vector<std::uint8_t> frame);
  void clear();
  // A copy of the frame; empty when there is none or the lock is broken.
  std::vector<std::uint8_t> copy();
  // Whether a new frame would be read: the slot is empty or its frame was copied since it came.
  // A broken lock drops every frame, so it wants none.
  bool wants_frame();

  PoisonableMutex& lock_for_tests() { return lock_; }

 private:
  PoisonableMutex lock_;
  std::optional<std::vector<std::uint8_t>> frame_;  // guarded by lock_
  bool taken_ = false;                              // guarded by lock_
};

// The process's one slot, empty at start.
FrameSlot& latest_frame();

}  // namespace vemora
