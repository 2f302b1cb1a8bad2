/*
 * Runs Xvfb as a child process, from its cookie file to its last log line. The caller writes the
 * authority file first and passes its path to start_xvfb, which returns once the display number
 * has come through a pipe. The XvfbServer it returns has no destructor of its own, so the caller
 * must end the pid with stop_xvfbs and close the output through read_xvfb_output. Starting and
 * stopping block the caller, up to the two timeouts below.
 */
#include "standins/vdisplayd/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "linux/child_process.h"
#include "linux/interrupted_calls.h"

extern char** environ;

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto k_start_timeout = std::chrono::seconds(15);
constexpr auto k_stop_timeout = std::chrono::seconds(2);

// Appends a two-byte length, high byte first, and then the bytes. The 18 characters of
// "MIT-MAGIC-COOKIE-1" are preceded by 0x00 0x12, an empty field is just two zero bytes, and a
// field must stay below 65536 bytes.
void put_field(std::string& out, std::string_view field) {
  out.push_back(static_cast<char>(field.size() >> 8));
  out.push_back(static_cast<char>(field.size() & 0xff));
  out.append(field);
}

// Every descriptor of the child from 3 up is closed, one by one where close_range is missing.
void close_from_3() {
  if (close_range(3, ~0U, 0) == 0) return;
  long max = sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (max > 0 ? max : 65536); ++fd) close(static_cast<int>(fd));
}

// A line longer than this is passed on in pieces.
constexpr std::size_t k_max_line = 1024;

}  // namespace

// Reads until the pipe is empty, so the descriptor must be non-blocking or the loop would hang on
// a quiet server.
void read_xvfb_output(XvfbServer& server, const XvfbLines& lines, bool to_end) {
  if (server.output < 0) return;
  bool ended = false;
  for (;;) {
    char buf[4096];
    ssize_t n = retry_interrupted([&] { return read(server.output, buf, sizeof buf); });
    if (n <= 0) {
      // EAGAIN only means nothing more for now; end of file or another error ends the output for
      // good.
      ended = n == 0 || errno != EAGAIN;
      break;
    }
    server.partial.append(buf, static_cast<std::size_t>(n));
    std::size_t at = 0;
    // With "ab" kept from before and "c\nd" just read, "abc" is passed on and "d" stays in
    // `partial`.
    for (auto end = server.partial.find('\n'); end != std::string::npos; end = server.partial.find('\n', at)) {
      lines(std::string_view(server.partial).substr(at, end - at));
      at = end + 1;
    }
    server.partial.erase(0, at);
    // Keeps `partial` bounded when no newline comes: of 2500 such bytes, two pieces of 1024 go out
    // and 452 stay.
    while (server.partial.size() >= k_max_line) {
      lines(std::string_view(server.partial).substr(0, k_max_line));
      server.partial.erase(0, k_max_line);
    }
  }
  if (!ended && !to_end) return;
  if (!server.partial.empty()) lines(server.partial);
  server.partial.clear();
  close(server.output);
  server.output = -1;
}

std::optional<std::string> write_x_authority(const std::string& path) {
  unsigned char cookie[16];
  for (std::size_t got = 0; got < sizeof cookie;) {
    ssize_t n = retry_interrupted([&] { return getrandom(cookie + got, sizeof cookie - got, 0); });
    if (n <= 0) return std::string("no random bytes: ") + std::strerror(errno);
    got += static_cast<std::size_t>(n);
  }
  // One entry of family FamilyWild (0xFFFF) with empty address and display number: it matches
  // whichever display Xvfb picks.
  std::string entry = "\xff\xff";
  put_field(entry, "");
  put_field(entry, "");
  put_field(entry, "MIT-MAGIC-COOKIE-1");
  put_field(entry, std::string_view(reinterpret_cast<const char*>(cookie), sizeof cookie));

  // Written beside the target and renamed over it, so a reader finds either the old entry or the
  // whole new one.
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return std::string(std::strerror(errno));
  bool written = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  // Saved because the close that follows may change errno.
  int error = errno;
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    if (written) error = errno;
    unlink(temp.c_str());
    return std::string(std::strerror(error));
  }
  return std::nullopt;
}

std::optional<XvfbServer> start_xvfb(std::uint32_t width, std::uint32_t height, const std::string& authority,
                                     const XvfbLines& lines, std::string& error) {
  int fds[2], errs[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (pipe2(errs, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The display number comes through standard output (the only descriptor it may have beside
  // input and the log).
  std::vector<std::string> args{"Xvfb", "-displayfd", "1", "-auth", authority, "-screen", "0", screen,
                                "-nolisten", "tcp"};
  // Built before the fork, so that the child need not allocate. The pointers lead into `args`,
  // which must stay unchanged until the exec.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();

  pid_t child = fork();
  if (child == 0) {
    // A blocked signal mask survives exec: Xvfb would start with SIGTERM blocked, the very signal
    // stop_xvfbs sends first.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);  // the stand-in takes its signals through a descriptor
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come; a changed parent
    // pid shows that case.
    if (getppid() != parent) _exit(1);
    // All three above 2 first, so that none is overwritten by another's dup2.
    int out = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    int err = fcntl(errs[1], F_DUPFD_CLOEXEC, 3);
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int in = null_fd < 0 ? -1 : fcntl(null_fd, F_DUPFD_CLOEXEC, 3);
    // dup2 clears close-on-exec on 0 to 2, but not when source and target are the same descriptor,
    // which the copies from 3 up rule out.
    if (out < 0 || err < 0 || in < 0 || dup2(in, 0) != 0 || dup2(out, 1) != 1 || dup2(err, 2) != 2) _exit(127);
    close_from_3();
    execvpe("Xvfb", argv.data(), environ);
    _exit(127);
  }
  int err = errno;
  // With the parent's write ends closed, a child that exits early shows up as end of file instead
  // of using up the whole timeout.
  close(fds[1]);
  close(errs[1]);
  if (child < 0) {
    close(fds[0]);
    close(errs[0]);
    error = std::strerror(err);
    return std::nullopt;
  }
  XvfbServer server{child, "", errs[0], ""};
  fcntl(server.output, F_SETFL, O_NONBLOCK);

  std::string number;
  const auto deadline = Clock::now() + k_start_timeout;
  while (number.find('\n') == std::string::npos) {
    // Worked out anew each round, so that interruptions and log lines do not extend the deadline.
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) break;
    // Its output is read meanwhile: a full pipe would stop it before it names its display.
    pollfd p[2]{{fds[0], POLLIN, 0}, {server.output, POLLIN, 0}};
    // Once the log pipe has ended, only the first entry is polled and the second one's revents
    // stays 0.
    int ready = poll(p, server.output < 0 ? 1 : 2, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (p[1].revents) read_xvfb_output(server, lines);
    if (!p[0].revents) continue;
    char buf[32];
    ssize_t n = retry_interrupted([&] { return read(fds[0], buf, sizeof buf); });
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
    if (number.size() > 16) break;
  }
  close(fds[0]);
  auto end = number.find('\n');
  // "99\n" gives the display ":99"; a lone newline, a non-digit before the newline or a missing
  // newline counts as failure.
  bool digits = end != std::string::npos && end > 0;
  for (std::size_t i = 0; digits && i < end; ++i) digits = number[i] >= '0' && number[i] <= '9';
  if (!digits) {
    // The child may still be running here, so it is ended and reaped before its remaining output
    // is read.
    stop_xvfbs({child});
    read_xvfb_output(server, lines, true);
    error = "Xvfb did not name its display";
    return std::nullopt;
  }
  server.display = ":" + number.substr(0, end);
  return server;
}

void stop_xvfbs(const std::vector<pid_t>& pids) {
  std::vector<pid_t> left;
  for (pid_t pid : pids)
    if (pid > 0 && kill(pid, SIGTERM) == 0) left.push_back(pid);
  const auto deadline = Clock::now() + k_stop_timeout;
  while (!left.empty() && Clock::now() < deadline) {
    std::erase_if(left, [](pid_t pid) {
      pid_t r = waitpid(pid, nullptr, WNOHANG);
      // ECHILD means there is no such child left to wait for, so it counts as ended.
      return r == pid || (r < 0 && errno == ECHILD);
    });
    // Polling no descriptors is a 10 ms sleep. The deadline is shared, so several hung servers
    // still take about two seconds together before SIGKILL.
    if (!left.empty()) poll(nullptr, 0, 10);
  }
  for (pid_t pid : left) {
    kill(pid, SIGKILL);
    wait_child(pid);
  }
}

}  // namespace vemora
