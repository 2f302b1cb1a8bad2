#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/audio/audio_capture_state.h"
#include "ports/thread_spawner.h"

namespace vemora {

// What one capture thread is asked to capture.
struct CaptureRequest {
  std::string mode;
  std::string key;
  std::optional<std::string> device_id;
};

// The capture thread's body; it ends when `running` reads false.
using CaptureBody = std::function<void(const CaptureRequest& request, const std::atomic<bool>& running)>;

// These throw when the registry's lock is broken, so that the command answers its join-error text.

// Starts the capture thread for the key (`source`, else `mode`), replacing one that runs under it.
// Answers the error text when the thread cannot be started.
std::optional<std::string> launch_capture(AudioCaptureState& state, ThreadSpawner& threads, CaptureBody body,
                                          const std::string& mode, const std::optional<std::string>& device_id,
                                          const std::optional<std::string>& source);

// Stops and forgets the capture under `key`, waiting for its thread; nothing when there is none.
void remove_capture(AudioCaptureState& state, const std::string& key);

// Stops the capture under `source`, or every capture when there is no source.
void stop_captures(AudioCaptureState& state, const std::optional<std::string>& source);

}  // namespace vemora
