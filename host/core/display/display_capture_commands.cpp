#include "core/display/display_capture_commands.h"

#include "core/display/display_capture_loop.h"

namespace vemora {

namespace {

// Marks the capture ended however its body leaves.
struct EndMark {
  CaptureFlags& flags;
  ~EndMark() { flags.ended.store(true); }
};

}  // namespace

DisplayCaptureCommands::~DisplayCaptureCommands() {
  std::lock_guard lock(stopping_lock_);
  for (auto& s : stopping_) s.handle->join();
}

Reply DisplayCaptureCommands::start(VirtualDisplayState& state) {
  {
    auto guard = state.handle_lock.lock();
    if (!guard) return Reply::error(k_poisoned_lock_text);
    // A capture whose thread already ended on an error still counts until it is stopped.
    if (state.handle) return Reply::null();
  }
  join_ended_stopping();
  state.flags = std::make_shared<CaptureFlags>();
  auto spawned = threads_.spawn(k_display_capture_thread, [capture = capture_, flags = state.flags] {
    EndMark end{*flags};
    capture(*flags);
  });
  if (!spawned) return Reply::error("spawn capture thread failed: " + spawned.error());
  auto guard = state.handle_lock.lock();
  if (!guard) return Reply::error(k_poisoned_lock_text);
  state.handle = std::move(spawned.value());
  return Reply::null();
}

Reply DisplayCaptureCommands::stop(VirtualDisplayState& state) {
  std::shared_ptr<CaptureFlags> flags = state.flags;
  flags->stop.store(true);
  std::unique_ptr<JoinHandle> handle;
  {
    auto guard = state.handle_lock.lock();
    if (!guard) return Reply::error(k_poisoned_lock_text);
    handle = std::move(state.handle);
  }
  // The stop flag is set before `capturing` is read, and the thread sets `capturing` before it
  // reads the flag: a thread seen still setting up sees the stop before any frame.
  if (handle && (flags->capturing.load() || flags->ended.load())) {
    handle->join();
  } else if (handle) {
    std::lock_guard lock(stopping_lock_);
    stopping_.push_back({std::move(handle), flags});
  }
  join_ended_stopping();
  slot_.clear();
  return Reply::null();
}

Reply DisplayCaptureCommands::get_frame() { return Reply::bytes(slot_.copy()); }

void DisplayCaptureCommands::join_ended_stopping() {
  std::lock_guard lock(stopping_lock_);
  std::erase_if(stopping_, [](Stopping& s) {
    if (!s.flags->ended.load()) return false;
    s.handle->join();
    return true;
  });
}

void bind_display_capture_commands(CommandBodies& bodies, std::shared_ptr<DisplayCaptureCommands> commands,
                                   VirtualDisplayState& state) {
  bodies.virtual_display_start_capture = [commands, &state] { return commands->start(state); };
  bodies.virtual_display_stop_capture = [commands, &state] { return commands->stop(state); };
  bodies.virtual_display_get_frame = [commands] { return commands->get_frame(); };
}

}  // namespace vemora
