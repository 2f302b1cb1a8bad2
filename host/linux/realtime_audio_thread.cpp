/*
 * Bounds real-time CPU use, installs the handler for passing that bound, and only then switches
 * the calling thread to real-time scheduling. An error return leaves the scheduling policy as it
 * was. Settings made before the failing step stay in place.
 */
#include "linux/realtime_audio_thread.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace vemora {

namespace {

constexpr int k_priority = 10;
constexpr rlim_t k_soft_rt_usec = 200 * 1000;
constexpr rlim_t k_hard_rt_usec = 400 * 1000;

void on_cpu_limit(int) {
  // Zero means the thread this handler runs on; SCHED_OTHER requires priority 0.
  const sched_param normal{};
  sched_setscheduler(0, SCHED_OTHER, &normal);
}

}  // namespace

std::optional<std::string> raise_to_realtime_audio() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // The bound comes first: without it a runaway real-time thread would starve its core.
  rlimit rt{};
  if (getrlimit(RLIMIT_RTTIME, &rt) == 0) {
    // Limits are only ever lowered: unlimited becomes 200 ms soft and 400 ms hard, while a soft
    // limit of 150 ms stays.
    rlimit bounded{std::min(rt.rlim_cur, k_soft_rt_usec), std::min(rt.rlim_max, k_hard_rt_usec)};
    if (bounded.rlim_cur > bounded.rlim_max) bounded.rlim_cur = bounded.rlim_max;
    if (setrlimit(RLIMIT_RTTIME, &bounded) != 0) return std::string("bound real-time CPU: ") + std::strerror(errno);
  }
  struct sigaction action{};
  action.sa_handler = on_cpu_limit;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGXCPU, &action, nullptr) != 0) return std::string("SIGXCPU handler: ") + std::strerror(errno);
  sched_param param{};
  param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), std::min(k_priority, sched_get_priority_max(SCHED_FIFO)));
  // The reset flag keeps children of this thread from inheriting real-time scheduling.
  if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) != 0)
    return std::string("real-time scheduling: ") + std::strerror(errno);
  return std::nullopt;
}

}  // namespace vemora
