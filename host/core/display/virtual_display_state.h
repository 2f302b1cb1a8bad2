#pragma once
#include <atomic>
#include <memory>

#include "core/runtime/poisonable_mutex.h"
#include "ports/thread_spawner.h"

namespace vemora {

// One capture's flags, shared by the commands and the capture's thread. Each capture has its own:
// a thread that is still setting up after its stop must not see a later start clear its flag.
struct CaptureFlags {
  std::atomic<bool> stop{false};
  // The set-up is over: from here on the thread notices a stop within one frame wait.
  std::atomic<bool> capturing{false};
  // The thread's body has returned, everything it held released.
  std::atomic<bool> ended{false};
};

// The virtual display's capture: the flags of the newest one, and its thread until it is
// stopped. A thread that ended on an error keeps its handle, so that only a stop ends the capture.
struct VirtualDisplayState {
  static constexpr const char* type_name = "VirtualDisplayState";

  std::shared_ptr<CaptureFlags> flags = std::make_shared<CaptureFlags>();
  PoisonableMutex handle_lock;
  std::unique_ptr<JoinHandle> handle;  // guarded by handle_lock
};

}  // namespace vemora
