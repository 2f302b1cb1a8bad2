#include "linux/proc_stand_ins.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "linux/child_process.h"
#include "linux/interrupted_calls.h"
#include "linux/user_files.h"

extern char** environ;

namespace vemora {

namespace {

std::string read_proc(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string exe_name(pid_t pid) {
  char buf[4096];
  ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  // A program rebuilt while it runs shows its old file as deleted.
  constexpr std::string_view k_deleted = " (deleted)";
  if (path.size() > k_deleted.size() && path.ends_with(k_deleted)) path.resize(path.size() - k_deleted.size());
  return path.substr(path.rfind('/') + 1);
}

std::string instance_of(pid_t pid, const StandInProgram& program) {
  std::string env = read_proc("/proc/" + std::to_string(pid) + "/environ");
  const std::string key = program.instance_variable + "=";
  for (std::size_t at = 0; at < env.size();) {
    auto end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, key.size(), key) == 0) {
      std::string value = env.substr(at + key.size(), end - at - key.size());
      return value.empty() ? program.default_instance : value;
    }
    at = end + 1;
  }
  return program.default_instance;
}

char state_of(pid_t pid) {
  std::string stat = read_proc("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

}  // namespace

std::vector<std::uint32_t> ProcStandIns::running(const StandInProgram& program) {
  std::vector<std::uint32_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  const uid_t me = geteuid();
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    struct stat st {};
    if (stat(("/proc/" + std::string(e->d_name)).c_str(), &st) != 0 || st.st_uid != me) continue;
    if (exe_name(static_cast<pid_t>(pid)) != program.name) continue;
    if (instance_of(static_cast<pid_t>(pid), program) != program.instance) continue;
    if (!alive(static_cast<std::uint32_t>(pid))) continue;
    found.push_back(static_cast<std::uint32_t>(pid));
  }
  closedir(proc);
  return found;
}

Outcome<std::uint32_t> ProcStandIns::start(const StandInProgram& program, const std::string& log_path) {
  int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (log < 0) return Outcome<std::uint32_t>::failure(os_error(errno));
  int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int report[2];
  if (null_in < 0 || pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    close(log);
    if (null_in >= 0) close(null_in);
    return Outcome<std::uint32_t>::failure(os_error(err));
  }
  std::string path = program.path;
  char* argv[] = {path.data(), nullptr};

  // No signal reaches the child before it has reset every handler of ours: it blocks them all
  // until then.
  sigset_t all, ours;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &ours);
  // Only async-signal-safe calls between fork and exec: this process has other threads.
  pid_t child = fork();
  if (child == 0) {
    // The stand-in starts with default dispositions and no signal blocked, whatever we ignore
    // or the starting thread blocks (the C library's own two refuse the call; exec resets their
    // handlers).
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) {
      (void)!write(report[1], &grandchild, sizeof grandchild);
      _exit(grandchild > 0 ? 0 : 1);
    }
    dup2(null_in, 0);
    dup2(log, 1);
    dup2(log, 2);
    // Not every descriptor of the web engine and its libraries is close-on-exec.
    close_range(3, ~0U, 0);
    execve(path.c_str(), argv, environ);
    const char* failed = "exec failed\n";
    (void)!write(2, failed, std::strlen(failed));
    _exit(127);
  }
  int err = errno;
  pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  close(report[1]);
  close(log);
  close(null_in);
  if (child < 0) {
    close(report[0]);
    return Outcome<std::uint32_t>::failure(os_error(err));
  }
  pid_t started = -1;
  ssize_t n = retry_interrupted([&] { return read(report[0], &started, sizeof started); });
  close(report[0]);
  wait_child(child);
  if (n != sizeof started || started <= 0) return Outcome<std::uint32_t>::failure("could not start " + program.name);
  return static_cast<std::uint32_t>(started);
}

bool ProcStandIns::alive(std::uint32_t pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0) return false;
  // An ended process that nobody has reaped yet is no longer running.
  char state = state_of(static_cast<pid_t>(pid));
  return state != '\0' && state != 'Z' && state != 'X';
}

void ProcStandIns::stop(std::uint32_t pid, bool force) { kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM); }

}  // namespace vemora
