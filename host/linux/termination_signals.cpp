/*
 * Turns SIGTERM and SIGINT into bytes on a non-blocking pipe, whose read end the caller gets.
 */
#include "linux/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vemora {

namespace {

int g_write_end = -1;

void on_signal(int sig) {
  // write may change errno, which the interrupted code may be about to read.
  int saved = errno;
  char byte = static_cast<char>(sig);
  (void)!write(g_write_end, &byte, 1);  // a full pipe already holds a signal to act on
  errno = saved;
}

}  // namespace

int watch_termination_signals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  // Set before the handlers are installed, so none of them runs with -1.
  g_write_end = ends[1];
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && sig == SIGINT && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
  return ends[0];
}

}  // namespace vemora
