// wait_child: how a child ended, told the same way whether it exited or a signal ended it, and a
// signal that interrupts the wait does not pass for the child's end.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "linux/child_process.h"

namespace vemora {
namespace {

pid_t start_shell(const std::string& script) {
  auto child = spawn_child("sh", {"-c", script}, ChildStream::Null, ChildStream::Null);
  return child ? child.value().pid : -1;
}

// Whether thread `tid` of this process is blocked in wait4, the system call under waitpid.
bool in_wait(pid_t tid) {
  std::ifstream syscall_file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  syscall_file >> number;  // "running" reads as no number
  return number == SYS_wait4;
}

bool within_a_minute(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

std::atomic<int> interruptions{0};
void count_interruption(int) { interruptions.fetch_add(1); }

TEST(WaitChildTest, TellsTheExitStatusOr128PlusTheSignalThatEndedTheChild) {
  const struct {
    const char* script;
    int status;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -KILL $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    pid_t pid = start_shell(c.script);
    ASSERT_GT(pid, 0);
    auto status = wait_child(pid);
    ASSERT_TRUE(status) << "errno " << status.error();
    EXPECT_EQ(status.value(), c.status);
  }
}

TEST(WaitChildTest, AChildAlreadyReapedIsAFailedWait) {
  pid_t pid = start_shell("exit 0");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(wait_child(pid));
  auto again = wait_child(pid);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), ECHILD);
}

TEST(WaitChildTest, ASignalThatInterruptsTheWaitDoesNotEndIt) {
  // Without SA_RESTART, so that the signal makes waitpid fail with EINTR.
  struct sigaction handler {};
  struct sigaction old {};
  handler.sa_handler = count_interruption;
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &old), 0);
  interruptions = 0;
  pid_t pid = start_shell("exec sleep 600");
  ASSERT_GT(pid, 0);

  const pid_t waiter = gettid();
  const pthread_t waiter_thread = pthread_self();
  std::atomic<bool> returned{false};
  std::thread interrupter([&] {
    within_a_minute([&] { return returned || in_wait(waiter); });
    pthread_kill(waiter_thread, SIGUSR1);
    // The handler runs as the interrupted call returns: by then waitpid has failed once.
    within_a_minute([&] { return returned || interruptions > 0; });
    kill(pid, SIGTERM);
  });
  auto status = wait_child(pid);
  returned = true;
  interrupter.join();
  sigaction(SIGUSR1, &old, nullptr);
  if (!status) waitpid(pid, nullptr, 0);

  EXPECT_EQ(interruptions, 1);
  ASSERT_TRUE(status) << "errno " << status.error();
  EXPECT_EQ(status.value(), 128 + SIGTERM);
}

}  // namespace
}  // namespace vemora
