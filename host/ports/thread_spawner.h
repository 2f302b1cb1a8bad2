#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/outcome.h"

namespace vemora {

// A started thread that can be waited for once.
class JoinHandle {
 public:
  virtual ~JoinHandle() = default;
  // Waits for the thread to end, however it ended.
  virtual void join() = 0;
};

// Starts dedicated, named operating-system threads.
class ThreadSpawner {
 public:
  virtual ~ThreadSpawner() = default;
  // The handle, or the system's reason for refusing the thread.
  virtual Outcome<std::unique_ptr<JoinHandle>> spawn(const std::string& name, std::function<void()> body) = 0;
};

}  // namespace vemora
