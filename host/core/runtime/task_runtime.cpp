/*
 * Runs each task on a detached thread and counts the unfinished ones under a mutex, so that
 * wait_idle can block until none is left.
 */
#include "core/runtime/task_runtime.h"

#include <thread>

namespace vemora {

void start_worker_thread(std::function<void()> work) { std::thread(std::move(work)).detach(); }

void TaskRuntime::spawn(std::function<void()> task) {
  {
    // Counted before the start, so a wait_idle right after spawn already sees the task.
    std::lock_guard lock(mutex_);
    ++running_;
  }
  auto finished = [this] {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  };
  try {
    start_([task = std::move(task), finished] {
      try {
        task();
      } catch (...) {
        // A task reports its own failures; nothing may escape the worker.
      }
      finished();
    });
  } catch (...) {
    // No worker will run the task, so its count is taken back here.
    finished();
    throw;
  }
}

void TaskRuntime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace vemora
