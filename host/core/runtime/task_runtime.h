#pragma once
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <string_view>

#include "core/commands/reply.h"
#include "core/text/placeholders.h"

namespace vemora {

// Runs the asynchronous commands: each task on a worker thread of its own, so that several
// calls (also of one command) run at the same time. Tracks the tasks still running.
class TaskRuntime {
 public:
  TaskRuntime() = default;
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime() { wait_idle(); }

  void spawn(std::function<void()> task);
  // Blocks until no task is running.
  void wait_idle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

// Runs blocking work on a thread of the blocking pool and waits for it. When the work cannot be
// joined (it threw), the reply is `join_error_text` with the failure in its placeholder.
template <typename Work>
Reply run_blocking(std::string_view join_error_text, Work&& work) {
  auto job = std::async(std::launch::async, std::forward<Work>(work));
  try {
    return job.get();
  } catch (const std::exception& e) {
    return Reply::error(fill(join_error_text, {e.what()}));
  } catch (...) {
    return Reply::error(fill(join_error_text, {"task panicked"}));
  }
}

}  // namespace vemora
