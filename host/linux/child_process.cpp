#include "linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "linux/interrupted_calls.h"

extern char** environ;

namespace vemora {

namespace {

void close_both(int p[2]) {
  if (p[0] >= 0) close(p[0]);
  if (p[1] >= 0) close(p[1]);
}

void direct(posix_spawn_file_actions_t& actions, ChildStream how, int pipe_write_end, int target) {
  if (how == ChildStream::Capture) posix_spawn_file_actions_adddup2(&actions, pipe_write_end, target);
  else if (how == ChildStream::Null) posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
}

// Every signal, the C library's own included (sigfillset leaves those out, and the spawn would
// leave them ignored in the child).
sigset_t every_signal() {
  sigset_t all;
  std::memset(&all, 0xff, sizeof all);
  return all;
}

}  // namespace

Outcome<ChildProcess, int> spawn_child(const std::string& program, const std::vector<std::string>& arguments,
                                       ChildStream out_how, ChildStream err_how) {
  const bool capture_out = out_how == ChildStream::Capture, capture_err = err_how == ChildStream::Capture;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if ((capture_out && pipe2(out, O_CLOEXEC) != 0) || (capture_err && pipe2(err, O_CLOEXEC) != 0)) {
    int e = errno;
    close_both(out);
    close_both(err);
    return Outcome<ChildProcess, int>::failure(e);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  direct(actions, out_how, out[1], 1);
  direct(actions, err_how, err[1], 2);
  // Not every descriptor of the web engine and its libraries is close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child starts with no signal blocked or ignored: not what the starting thread blocks, nor
  // an interrupt ignored because we were started in the background.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all = every_signal();
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  if (rc != 0) {
    if (out[0] >= 0) close(out[0]);
    if (err[0] >= 0) close(err[0]);
    return Outcome<ChildProcess, int>::failure(rc);
  }
  return ChildProcess{pid, out[0], err[0]};
}

std::string drain(int fd, std::size_t limit) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = retry_interrupted([&] { return read(fd, buf, sizeof buf); });
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > limit) text.erase(0, text.size() - limit);
  }
  close(fd);
  return text;
}

Outcome<int, int> wait_child(pid_t pid) {
  int status = 0;
  pid_t got = retry_interrupted([&] { return waitpid(pid, &status, 0); });
  if (got < 0) return Outcome<int, int>::failure(errno);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace vemora

namespace vemora {

int start_and_reap(const std::string& program, const std::vector<std::string>& arguments, ChildStream out,
                   ChildStream err) {
  auto child = spawn_child(program, arguments, out, err);
  if (!child) return child.error();
  try {
    std::thread([pid = child.value().pid] { wait_child(pid); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is reaped when we end.
  }
  return 0;
}

}  // namespace vemora
