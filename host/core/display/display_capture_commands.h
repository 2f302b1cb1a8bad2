#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "core/commands/command_bodies.h"
#include "core/display/frame_slot.h"
#include "core/display/virtual_display_state.h"
#include "ports/thread_spawner.h"

namespace vemora {

// Start, stop and read the virtual display's mirror. They run on the UI thread; the capture runs
// on a thread of its own that puts its frames into the slot.
class DisplayCaptureCommands {
 public:
  // `capture` is the capture thread's body; it returns once the flag is set (or on a failure).
  using Capture = std::function<void(const std::atomic<bool>& stop)>;
  DisplayCaptureCommands(ThreadSpawner& threads, FrameSlot& slot, Capture capture)
      : threads_(threads), slot_(slot), capture_(std::move(capture)) {}

  Reply start(VirtualDisplayState& state);
  // Joins the thread before the slot is emptied, so no frame of it arrives afterwards.
  Reply stop(VirtualDisplayState& state);
  Reply get_frame();

 private:
  ThreadSpawner& threads_;
  FrameSlot& slot_;
  Capture capture_;
};

void bind_display_capture_commands(CommandBodies& bodies, std::shared_ptr<DisplayCaptureCommands> commands);

}  // namespace vemora
