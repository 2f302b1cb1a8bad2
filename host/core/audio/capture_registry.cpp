/*
 * Starts and stops capture threads, keeping one registered handle per key. Stopping means taking
 * the handle out of the map under the lock, then lowering its flag and joining its thread with the
 * lock released, so a slow thread does not hold up work on other captures.
 */
#include "core/audio/capture_registry.h"

#include <stdexcept>
#include <vector>

#include "core/text/placeholders.h"

namespace vemora {

namespace {

PoisonableMutex::Guard lock_registry(AudioCaptureState& state) {
  auto guard = state.lock.lock();
  if (!guard) throw std::runtime_error(k_poisoned_lock_text);
  return std::move(*guard);
}

// The flag must fall before the join, or the join could wait for a body that still sees it raised.
void stop_and_join(CaptureHandle& handle) {
  handle.running->store(false);
  if (handle.thread) handle.thread->join();
}

}  // namespace

std::optional<std::string> launch_capture(AudioCaptureState& state, ThreadSpawner& threads, CaptureBody body,
                                          const std::string& mode, const std::optional<std::string>& device_id,
                                          const std::optional<std::string>& source) {
  CaptureRequest request{mode, source.value_or(mode), device_id};
  // The previous capture under this key has ended before the new thread starts.
  remove_capture(state, request.key);

  // Shared with the thread's closure, so the flag stays alive for the body even after the handle
  // is gone.
  auto running = std::make_shared<std::atomic<bool>>(true);
  auto spawned = threads.spawn(fill("wasapi-capture-{}", {request.key}),
                               [body = std::move(body), request, running] { body(request, *running); });
  // On failure nothing is registered, and the earlier capture stays stopped.
  if (!spawned) return fill("Failed to spawn capture thread: {}", {spawned.error()});

  std::optional<CaptureHandle> replaced;
  {
    auto guard = lock_registry(state);
    // Creates an empty handle when the key is absent; a null `running` tells that case from a
    // registered capture.
    auto& slot = state.captures[request.key];
    if (slot.running) replaced = std::move(slot);  // a concurrent start for the same key won the race
    slot = CaptureHandle{running, std::move(spawned.value())};
  }
  // Two starts can both pass remove_capture before either registers. The later one to register
  // takes the slot and ends the other here.
  if (replaced) stop_and_join(*replaced);
  return std::nullopt;
}

void remove_capture(AudioCaptureState& state, const std::string& key) {
  std::optional<CaptureHandle> handle;
  {
    auto guard = lock_registry(state);
    auto it = state.captures.find(key);
    // Stopping an unknown or already stopped key does nothing.
    if (it == state.captures.end()) return;
    handle = std::move(it->second);
    state.captures.erase(it);
  }
  stop_and_join(*handle);
}

void stop_captures(AudioCaptureState& state, const std::optional<std::string>& source) {
  if (source) {
    remove_capture(state, *source);
    return;
  }
  std::vector<CaptureHandle> drained;
  {
    auto guard = lock_registry(state);
    for (auto& [key, handle] : state.captures) drained.push_back(std::move(handle));
    state.captures.clear();
  }
  // Captures end one after another in key order, each joined before the next flag falls.
  for (auto& handle : drained) stop_and_join(handle);
}

}  // namespace vemora
