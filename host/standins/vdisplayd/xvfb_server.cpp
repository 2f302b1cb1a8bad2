#include "standins/vdisplayd/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace vemora {

namespace {

constexpr int k_start_timeout_ms = 15000;

void reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<XvfbServer> start_xvfb(std::uint32_t width, std::uint32_t height, std::string& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  const std::string fd_arg = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args{"Xvfb", "-displayfd", fd_arg, "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();

  pid_t child = fork();
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);  // the stand-in takes its signals through a descriptor
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    fcntl(fds[1], F_SETFD, 0);  // the display number goes through this end
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
    }
    execvpe("Xvfb", argv.data(), environ);
    _exit(127);
  }
  int err = errno;
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    error = std::strerror(err);
    return std::nullopt;
  }

  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_start_timeout_ms);
  while (number.find('\n') == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
    if (number.size() > 16) break;
  }
  close(fds[0]);
  auto end = number.find('\n');
  bool digits = end != std::string::npos && end > 0;
  for (std::size_t i = 0; digits && i < end; ++i) digits = number[i] >= '0' && number[i] <= '9';
  if (!digits) {
    kill(child, SIGTERM);
    reap(child);
    error = "Xvfb did not name its display";
    return std::nullopt;
  }
  return XvfbServer{child, ":" + number.substr(0, end)};
}

void stop_xvfb(const XvfbServer& server) {
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  reap(server.pid);
}

}  // namespace vemora
