// The programs the host starts see descriptors 0-2 only, whatever this process holds open
// without close-on-exec (as the web engine does), and start with no signal blocked or ignored,
// whatever the starting thread blocks or this process ignores.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "linux/proc_stand_ins.h"
#include "linux/spawned_programs.h"
#include "linux/xdg_browser_launcher.h"

using namespace vemora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hexadecimal signal set of one "Sig...:" line of /proc/PID/status.
std::string signal_set(pid_t pid, const std::string& field) {
  std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
  return "<none>";
}

// Blocks SIGTERM in this thread and ignores SIGINT (as a start in the background does) while it lives.
struct InheritableSignalState {
  sigset_t old_mask;
  struct sigaction old_int {};
  InheritableSignalState() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old_mask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &old_int);
  }
  ~InheritableSignalState() {
    sigaction(SIGINT, &old_int, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }
};

std::set<std::string> descriptors_of(pid_t pid) {
  std::set<std::string> fds;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!dir) return fds;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') fds.insert(e->d_name);
  closedir(dir);
  return fds;
}

// The descriptors once the last exec has closed its close-on-exec ones: the new command line is
// readable a moment before the kernel closes them. A descriptor passed on stays, and is seen.
std::set<std::string> settled_descriptors_of(pid_t pid) {
  const std::set<std::string> standard{"0", "1", "2"};
  auto fds = descriptors_of(pid);
  for (auto until = std::chrono::steady_clock::now() + 2s; fds != standard && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
    fds = descriptors_of(pid);
  }
  return fds;
}

// The process of ours whose command line is exactly `cmdline` (NUL-separated), once it is there.
pid_t wait_for_process(const std::string& cmdline) {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (read_file(entry.path() / "cmdline") == cmdline) return static_cast<pid_t>(std::stol(name));
    }
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

class ChildDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vemora-child-fds-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // What the web engine leaves open without close-on-exec: a file, a pipe and a socket.
    leaked_file = open((dir / "profile-storage").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(pipe(leaked_pipe), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, leaked_socket), 0);
    ASSERT_GE(leaked_file, 3);
    fs::create_symlink(fs::path("/bin/sleep"), dir / "xdg-open");
    std::ofstream(dir / "vemora-test-stand-in") << "#!/bin/sh\nexec sleep 34.5\n";
    chmod((dir / "vemora-test-stand-in").c_str(), 0755);
    setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    for (pid_t pid : started) kill(pid, SIGKILL);
    for (int fd : {leaked_file, leaked_pipe[0], leaked_pipe[1], leaked_socket[0], leaked_socket[1]})
      if (fd >= 0) close(fd);
    fs::remove_all(dir);
  }

  fs::path dir;
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  int leaked_file = -1, leaked_pipe[2] = {-1, -1}, leaked_socket[2] = {-1, -1};
  std::vector<pid_t> started;
};

}  // namespace

TEST_F(ChildDescriptors, EveryWayOfStartingAProgramPassesStandardStreamsOnlyAndDefaultSignals) {
  SpawnedPrograms programs;
  XdgBrowserLauncher browser;
  ProcStandIns stand_ins;
  struct Case {
    const char* what;
    std::function<pid_t()> start;
  };
  const Case cases[] = {
      {"a detached program",
       [&] {
         EXPECT_EQ(programs.start_detached("sleep", {"31.5"}), std::nullopt);
         return wait_for_process(std::string("sleep\0" "31.5\0", 11));
       }},
      {"the browser",
       [&] {
         browser.open("32.5", {});
         return wait_for_process(std::string("xdg-open\0" "32.5\0", 14));
       }},
      {"a stand-in",
       [&] {
         StandInProgram program{"vemora-test-stand-in", (dir / "vemora-test-stand-in").string(), "", "", "", ""};
         auto pid = stand_ins.start(program, (dir / "stand-in.log").string());
         EXPECT_TRUE(pid) << pid.error();
         if (!pid) return pid_t{-1};
         // Its shell has become the sleep by now.
         return wait_for_process(std::string("sleep\0" "34.5\0", 11)) == static_cast<pid_t>(pid.value())
                    ? static_cast<pid_t>(pid.value())
                    : pid_t{-1};
       }},
  };
  InheritableSignalState blocked_and_ignored;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pid_t pid = c.start();
    ASSERT_GT(pid, 0) << "did not start";
    started.push_back(pid);
    EXPECT_EQ(settled_descriptors_of(pid), (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(signal_set(pid, "SigBlk"), "0000000000000000");
    EXPECT_EQ(signal_set(pid, "SigIgn"), "0000000000000000");
  }

  // A program run to its end, whose output we read.
  auto seen = programs.run_captured("readlink", {"/proc/self/fd/" + std::to_string(leaked_file)});
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, "") << "the program saw our file";
}
