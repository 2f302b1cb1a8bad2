#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "core/runtime/poisonable_mutex.h"
#include "ports/thread_spawner.h"

namespace vemora {

// One running capture: the flag its thread reads, and the thread until it is joined.
struct CaptureHandle {
  std::shared_ptr<std::atomic<bool>> running;
  std::unique_ptr<JoinHandle> thread;
};

// The running captures by capture key ("mic", "loopback" or the caller's source).
struct AudioCaptureState {
  static constexpr const char* type_name = "AudioCaptureState";
  PoisonableMutex lock;
  std::map<std::string, CaptureHandle> captures;
};

}  // namespace vemora
