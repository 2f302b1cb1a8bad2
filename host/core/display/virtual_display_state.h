#pragma once
#include <atomic>
#include <memory>

#include "core/runtime/poisonable_mutex.h"
#include "ports/thread_spawner.h"

namespace vemora {

// The virtual display's capture: the flag its thread reads, and the thread until it is joined.
// A thread that ended on an error keeps its handle, so that only a stop ends the capture.
struct VirtualDisplayState {
  static constexpr const char* type_name = "VirtualDisplayState";

  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  PoisonableMutex handle_lock;
  std::unique_ptr<JoinHandle> handle;  // guarded by handle_lock
};

}  // namespace vemora
