#include "core/display/display_capture_commands.h"

#include "core/display/display_capture_loop.h"

namespace vemora {

Reply DisplayCaptureCommands::start(VirtualDisplayState& state) {
  {
    auto guard = state.handle_lock.lock();
    if (!guard) return Reply::error(k_poisoned_lock_text);
    // A capture whose thread already ended on an error still counts until it is stopped.
    if (state.handle) return Reply::null();
  }
  state.stop->store(false);
  auto spawned = threads_.spawn(k_display_capture_thread, [capture = capture_, stop = state.stop] { capture(*stop); });
  if (!spawned) return Reply::error("spawn capture thread failed: " + spawned.error());
  auto guard = state.handle_lock.lock();
  if (!guard) return Reply::error(k_poisoned_lock_text);
  state.handle = std::move(spawned.value());
  return Reply::null();
}

Reply DisplayCaptureCommands::stop(VirtualDisplayState& state) {
  state.stop->store(true);
  std::unique_ptr<JoinHandle> handle;
  {
    auto guard = state.handle_lock.lock();
    if (!guard) return Reply::error(k_poisoned_lock_text);
    handle = std::move(state.handle);
  }
  if (handle) handle->join();
  slot_.clear();
  return Reply::null();
}

Reply DisplayCaptureCommands::get_frame() { return Reply::bytes(slot_.copy()); }

void bind_display_capture_commands(CommandBodies& bodies, std::shared_ptr<DisplayCaptureCommands> commands) {
  bodies.virtual_display_start_capture = [commands](VirtualDisplayState& state) { return commands->start(state); };
  bodies.virtual_display_stop_capture = [commands](VirtualDisplayState& state) { return commands->stop(state); };
  bodies.virtual_display_get_frame = [commands] { return commands->get_frame(); };
}

}  // namespace vemora
