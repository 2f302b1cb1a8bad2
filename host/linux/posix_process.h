#pragma once
#include "ports/app_host.h"
#include "ports/main_window.h"

namespace vemora {

// Fatal errors print one line to standard error and end the process without unwinding.
class PosixProcessExit : public ProcessExit {
 public:
  [[noreturn]] void fatal(const std::string& message) override;
  [[noreturn]] void exit(int code) override;
};

// pthread with an explicit stack size.
class PosixStackThreadRunner : public StackThreadRunner {
 public:
  bool run_and_join(std::size_t stack_bytes, std::function<void()> work) override;
};

// Names the calling thread; the kernel keeps 15 characters, so longer names are cut there.
void name_current_thread(const std::string& name);

}  // namespace vemora

namespace vemora {

class DetachedThreadStarter : public ThreadStarter {
 public:
  bool start(std::function<void()> work) override;
};

class SystemSleeper : public Sleeper {
 public:
  void sleep(std::chrono::nanoseconds duration) override;
};

}  // namespace vemora
