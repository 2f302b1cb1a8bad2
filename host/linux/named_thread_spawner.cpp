/*
 * Runs a body on a std::thread that names itself first, and hands back a handle that joins it. The
 * body's exceptions stop inside the thread; failing to start one returns a failed Outcome.
 */
#include "linux/named_thread_spawner.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace vemora {

namespace {

class ThreadHandle : public JoinHandle {
 public:
  explicit ThreadHandle(std::thread t) : thread_(std::move(t)) {}
  ~ThreadHandle() override {
    // Destroying a joinable std::thread ends the program, so an unjoined one is left to run on.
    if (thread_.joinable()) thread_.detach();
  }
  void join() override {
    // A thread cannot wait for itself, and a second join finds nothing joinable; both return at
    // once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

std::string os_thread_name(const std::string& name) {
  constexpr std::size_t k_limit = 15;
  std::string shown = name;
  if (shown.size() > k_limit) {
    auto dash = shown.find('-');
    // Without a dash, or with nothing after it, the name is only cut.
    if (dash != std::string::npos && dash + 1 < shown.size()) shown = shown.substr(dash + 1);
  }
  return shown.substr(0, k_limit);
}

Outcome<std::unique_ptr<JoinHandle>> NamedThreadSpawner::spawn(const std::string& name, std::function<void()> body) {
  try {
    std::thread t([shown = os_thread_name(name), body = std::move(body)] {
      pthread_setname_np(pthread_self(), shown.c_str());
      try {
        body();
      } catch (...) {
        // A failed thread ends alone; whoever joins it does not ask how it ended.
      }
    });
    return std::unique_ptr<JoinHandle>(std::make_unique<ThreadHandle>(std::move(t)));
  } catch (const std::system_error& e) {
    return Outcome<std::unique_ptr<JoinHandle>>::failure(e.what());
  }
}

}  // namespace vemora
