#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ports/thread_spawner.h"

namespace vemora {

// Starts real threads and records their names; refuses every thread while `refuse` is set.
// `before_return` runs once, after the next thread started and before spawn returns.
class FakeThreadSpawner : public ThreadSpawner {
 public:
  Outcome<std::unique_ptr<JoinHandle>> spawn(const std::string& name, std::function<void()> body) override {
    std::unique_lock lock(mutex_);
    if (refuse) return Outcome<std::unique_ptr<JoinHandle>>::failure("Resource temporarily unavailable");
    names_.push_back(name);
    ++*running_;
    // A thread dropped unjoined may outlive the spawner: it counts itself out on a shared counter.
    auto handle = std::make_unique<Handle>(std::thread([running = running_, body = std::move(body)] {
      body();
      --*running;
    }));
    if (auto hook = std::exchange(before_return, nullptr)) {
      lock.unlock();
      hook();
    }
    return std::unique_ptr<JoinHandle>(std::move(handle));
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    return names_;
  }
  // Threads whose body has not returned yet.
  int running() const { return running_->load(); }
  bool refuse = false;
  std::function<void()> before_return;

 private:
  struct Handle : JoinHandle {
    explicit Handle(std::thread t) : thread(std::move(t)) {}
    ~Handle() override {
      if (thread.joinable()) thread.detach();  // as the real one: a handle dropped unjoined
    }
    void join() override {
      if (thread.joinable()) thread.join();
    }
    std::thread thread;
  };
  std::mutex mutex_;
  std::vector<std::string> names_;
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace vemora
