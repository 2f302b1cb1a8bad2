#pragma once
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/reply.h"
#include "core/text/placeholders.h"

namespace vemora {

// Starts `work` on a new thread of its own, or throws (std::system_error) when none can be made.
using WorkerStarter = std::function<void(std::function<void()> work)>;
void start_worker_thread(std::function<void()> work);

// Runs the asynchronous commands: each task on a worker thread of its own, so that several
// calls (also of one command) run at the same time. Tracks the tasks still running.
class TaskRuntime {
 public:
  explicit TaskRuntime(WorkerStarter start = start_worker_thread) : start_(std::move(start)) {}
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime() { wait_idle(); }

  // Throws, with the count of running tasks unchanged, when no worker can be started.
  void spawn(std::function<void()> task);
  // Blocks until no task is running.
  void wait_idle();

 private:
  WorkerStarter start_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

// Runs blocking work on a thread of the blocking pool and waits for it. When the work cannot be
// joined (it threw, or no thread could be started for it), the reply is `join_error_text` with
// the failure in its placeholder.
template <typename Work>
Reply run_blocking(std::string_view join_error_text, Work&& work, const WorkerStarter& start = start_worker_thread) {
  try {
    auto job = std::make_shared<std::packaged_task<Reply()>>(std::forward<Work>(work));
    auto result = job->get_future();
    start([job] { (*job)(); });
    return result.get();
  } catch (const std::exception& e) {
    return Reply::error(fill(join_error_text, {e.what()}));
  } catch (...) {
    return Reply::error(fill(join_error_text, {"task panicked"}));
  }
}

}  // namespace vemora
