#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/commands/command_bodies.h"
#include "core/display/frame_slot.h"
#include "core/display/virtual_display_state.h"
#include "ports/thread_spawner.h"

namespace vemora {

// Start, stop and read the virtual display's mirror. They run on the UI thread; the capture runs
// on a thread of its own that puts its frames into the slot.
class DisplayCaptureCommands {
 public:
  // `capture` is the capture thread's body; it sets `capturing` once its set-up is over and
  // returns once `stop` is set (or on a failure).
  using Capture = std::function<void(CaptureFlags& flags)>;
  DisplayCaptureCommands(ThreadSpawner& threads, FrameSlot& slot, Capture capture)
      : threads_(threads), slot_(slot), capture_(std::move(capture)) {}
  // Waits for the stopped threads that were still setting up.
  ~DisplayCaptureCommands();

  Reply start(VirtualDisplayState& state);
  // A capturing thread is joined before the slot is emptied, so no frame of it arrives
  // afterwards. One still setting up (its first connection can take a second) is not waited
  // for: it sees the stop before its first frame and ends on its own.
  Reply stop(VirtualDisplayState& state);
  Reply get_frame();

 private:
  struct Stopping {
    std::unique_ptr<JoinHandle> handle;
    std::shared_ptr<CaptureFlags> flags;
  };
  void join_ended_stopping();

  ThreadSpawner& threads_;
  FrameSlot& slot_;
  Capture capture_;
  std::mutex stopping_lock_;
  std::vector<Stopping> stopping_;  // guarded by stopping_lock_
};

void bind_display_capture_commands(CommandBodies& bodies, std::shared_ptr<DisplayCaptureCommands> commands,
                                   VirtualDisplayState& state);

}  // namespace vemora
