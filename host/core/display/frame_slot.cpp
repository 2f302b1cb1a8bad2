/*
 * Passes one buffer from a writer to readers under a lock; replacing it clears a flag that copying
 * sets, which paces the writer.
 */
#include "core/display/frame_slot.h"

#include <utility>

namespace vemora {

void FrameSlot::replace(std::vector<std::uint8_t> frame) {
  auto guard = lock_.lock();
  if (!guard) return;
  // The old buffer is freed after the lock is let go.
  std::optional<std::vector<std::uint8_t>> old = std::exchange(frame_, std::move(frame));
  taken_ = false;
  guard.reset();
}

void FrameSlot::clear() {
  auto guard = lock_.lock();
  if (!guard) return;
  // `taken_` may stay as it is, since an empty slot wants a frame either way.
  frame_.reset();
}

std::vector<std::uint8_t> FrameSlot::copy() {
  auto guard = lock_.lock();
  if (!guard || !frame_) return {};
  taken_ = true;
  return *frame_;
}

bool FrameSlot::wants_frame() {
  auto guard = lock_.lock();
  if (!guard) return false;
  return !frame_ || taken_;
}

FrameSlot& latest_frame() {
  static FrameSlot slot;
  return slot;
}

}  // namespace vemora
