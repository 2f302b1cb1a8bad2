#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ports/thread_spawner.h"

namespace vemora {

// Starts real threads and records their names; refuses every thread while `refuse` is set.
class FakeThreadSpawner : public ThreadSpawner {
 public:
  Outcome<std::unique_ptr<JoinHandle>> spawn(const std::string& name, std::function<void()> body) override {
    std::lock_guard lock(mutex_);
    if (refuse) return Outcome<std::unique_ptr<JoinHandle>>::failure("Resource temporarily unavailable");
    names_.push_back(name);
    return std::unique_ptr<JoinHandle>(std::make_unique<Handle>(std::thread(std::move(body))));
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex_);
    return names_;
  }
  bool refuse = false;

 private:
  struct Handle : JoinHandle {
    explicit Handle(std::thread t) : thread(std::move(t)) {}
    ~Handle() override {
      if (thread.joinable()) thread.join();
    }
    void join() override {
      if (thread.joinable()) thread.join();
    }
    std::thread thread;
  };
  std::mutex mutex_;
  std::vector<std::string> names_;
};

}  // namespace vemora
