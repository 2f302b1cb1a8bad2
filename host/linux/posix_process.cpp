/*
 * Ends the process, runs work on threads and puts a thread to sleep, using POSIX and standard C++
 * calls. Both exits flush stdio by hand and then skip destructors and atexit handlers. Of the two
 * ways to start a thread, one blocks until the work is done and the other returns at once.
 */
#include "linux/posix_process.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

namespace vemora {

void PosixProcessExit::fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

void PosixProcessExit::exit(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

namespace {
void* run_work(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

bool PosixStackThreadRunner::run_and_join(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  // `work` can be passed by address because the join below keeps this frame alive until the thread
  // has finished.
  bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
            pthread_create(&thread, &attr, run_work, &work) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  pthread_join(thread, nullptr);
  return true;
}

void name_current_thread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace vemora

#include <system_error>
#include <thread>

namespace vemora {

bool DetachedThreadStarter::start(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void SystemSleeper::sleep(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace vemora
