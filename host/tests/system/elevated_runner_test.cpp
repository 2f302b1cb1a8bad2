/*
 * Runs programs through the elevated runner, with a shell script standing in for pkexec, and
 * compares the exit code or error text that comes back. The fixture puts the script first on PATH,
 * PKEXEC_STANDIN picks how it behaves, and a record file shows which arguments reached it. Runners
 * told that they are already root must start programs without it. A last test checks that the
 * kernel's machine name decides about ARM64.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "core/elevation/elevated_scripts.h"
#include "linux/kernel_machine.h"
#include "linux/pkexec_elevated_runner.h"

using namespace vemora;

namespace {

// A pkexec stand-in first on PATH: it records its arguments, one per line, then plays the
// prompt's outcome that PKEXEC_STANDIN names, or runs the program as pkexec would: with its own
// safe PATH, not the caller's. Beside it, a program that only the caller's PATH finds.
constexpr const char* k_user_program = "vemora-user-shell";

class PkexecStandIn : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

  void SetUp() override {
    char tmpl[] = "/tmp/vemora-pkexec-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Arguments are recorded before the outcome is chosen, so dismissed and refused prompts leave
    // a record too. An empty PKEXEC_STANDIN matches no case and falls through to the exec, which
    // makes the program's exit status that of pkexec.
    std::ofstream(dir / "pkexec") << "#!/bin/sh\n"
                                  << "for a in \"$@\"; do echo \"$a\" >>'" << (dir / "record").string() << "'; done\n"
                                  << "case \"$PKEXEC_STANDIN\" in\n"
                                  << "  dismiss) exit 126 ;;\n"
                                  << "  refuse) echo 'Error executing command as another user: Not authorized' >&2; exit 127 ;;\n"
                                  << "esac\n"
                                  << "PATH=/usr/sbin:/usr/bin:/sbin:/bin; export PATH\n"
                                  << "exec \"$@\"\n";
    chmod((dir / "pkexec").c_str(), 0755);
    // The safe PATH in the script lacks this directory, so the program starts only if the runner
    // has turned the bare name into a full path beforehand.
    std::filesystem::create_symlink("/bin/sh", dir / k_user_program);
    setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("PKEXEC_STANDIN");
    std::filesystem::remove_all(dir);
  }
  std::string record() {
    std::ifstream in(dir / "record");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string text_of(const Outcome<std::uint32_t>& o) {
    return o ? "exit " + std::to_string(o.value()) : o.error();
  }
};

class FakeArm64Environment : public Environment {
 public:
  std::optional<std::string> get(const std::string&) override { return "ARM64"; }
};

}  // namespace

TEST_F(PkexecStandIn, ThePromptsOutcomesAndTheProgramsExitCode) {
  struct Case {
    const char* what;
    const char* mode;
    std::vector<std::string> arguments;
    std::string outcome;
  };
  // A program claims a wide code by writing it to descriptor 3, and the claim counts if its low 8
  // bits equal the exit status: 3010 is 11 * 256 + 194, so it is accepted with status 194 and
  // dropped with status 1.
  const Case cases[] = {
      {"dismissed prompt", "dismiss", {"-c", "exit 0"}, "사용자가 UAC 권한 요청을 취소했습니다."},
      {"refused", "refuse", {"-c", "exit 0"},
       "ShellExecuteExW(runas) failed: Error { code: HRESULT(0x80070005), message: \"Error executing command as another "
       "user: Not authorized\" }"},
      {"a code is a code", "", {"-c", "exit 42"}, "exit 42"},
      // The program's own 126 and 127 are no prompt outcomes.
      {"the program's own 126", "", {"-c", "exit 126"}, "exit 126"},
      {"the program's own 127", "", {"-c", "exit 127"}, "exit 127"},
      // Exit statuses have 8 bits: a wider code is what the program reports beside its status.
      {"a restart code is no error", "", {"-c", "echo 3010 >&3; exit 194"}, "exit 3010"},
      {"a restart code without a line feed", "", {"-c", "printf 3010 >&3; exit 194"}, "exit 3010"},
      {"a claim followed by empty lines", "", {"-c", "echo 3010 >&3; echo >&3; exit 194"}, "exit 3010"},
      {"a claim that is not the status does not count", "", {"-c", "echo 3010 >&3; exit 1"}, "exit 1"},
      {"an unreported wide code is what the system kept", "", {"-c", "exit 3010"}, "exit 194"},
      {"the program's output is no report", "", {"-c", "echo exit 5; echo missing >&2; exit 7"}, "exit 7"},
      {"a talkative program does not block", "", {"-c", "head -c 1000000 /dev/zero >&2; exit 3"}, "exit 3"},
  };
  PkexecElevatedRunner runner(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("PKEXEC_STANDIN", c.mode, 1);
    // The script appends, so a record left from the previous case would mix with this one.
    std::filesystem::remove(dir / "record");
    EXPECT_EQ(text_of(runner.run_elevated(k_user_program, c.arguments)), c.outcome);
    // The program, found on the caller's PATH, and each argument reach the elevated side as
    // arguments of their own.
    EXPECT_TRUE(record().ends_with("\nsh\n" + (dir / k_user_program).string() + "\n" + c.arguments[0] + "\n" +
                                   c.arguments[1] + "\n"))
        << record();
  }
}

TEST_F(PkexecStandIn, RootRunsDirectlyAndAMissingPkexecIsAStartFailure) {
  PkexecElevatedRunner as_root(true);
  EXPECT_EQ(text_of(as_root.run_elevated(k_user_program, {"-c", "exit 126"})), "exit 126");
  EXPECT_EQ(text_of(as_root.run_elevated("sh", {"-c", "echo 3010 >&3; exit 194"})), "exit 3010");
  EXPECT_EQ(record(), "");
  for (bool root : {true, false}) {
    PkexecElevatedRunner runner(root);
    for (const char* missing : {"vemora-no-such-program", "/nonexistent/vemora-no-such-program"})
      EXPECT_EQ(text_of(runner.run_elevated(missing, {})),
                "ShellExecuteExW(runas) failed: Error { code: HRESULT(0x80070002), message: \"No such file or "
                "directory\" }")
          << (root ? "as root: " : "through pkexec: ") << missing;
  }

  // This directory is never created, so no lookup on PATH succeeds. The program is named by its
  // absolute path, which leaves pkexec as the missing file.
  setenv("PATH", (dir / "empty").c_str(), 1);
  PkexecElevatedRunner runner(false);
  EXPECT_EQ(text_of(runner.run_elevated("/bin/sh", {"-c", "exit 0"})),
            "ShellExecuteExW(runas) failed: Error { code: HRESULT(0x80070002), message: \"No such file or directory\" }");
}

TEST_F(PkexecStandIn, AProgramThatLeavesADaemonBehindIsNotWaitedFor) {
  // The daemon keeps the program's descriptors, and with them the runner's pipes, open.
  const std::string pid_file = (dir / "daemon.pid").string();
  for (bool root : {true, false}) {
    SCOPED_TRACE(root ? "as root" : "through pkexec");
    // Shared with the detached thread, which may outlive this test if the runner hangs; everything
    // it uses is therefore captured by value.
    auto result = std::make_shared<std::promise<std::string>>();
    auto done = result->get_future();
    std::thread([result, root, pid_file] {
      PkexecElevatedRunner runner(root);
      result->set_value(text_of(runner.run_elevated("sh", {"-c", "sleep 300 & echo $! >'" + pid_file + "'; exit 4"})));
    }).detach();
    // Well below the daemon's 300 seconds, so a runner that waits for the pipes to close is not
    // ready in time.
    bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    std::ifstream in(pid_file);
    // Stays 0 if the file is missing, and the check below then skips the kill, since kill with pid
    // 0 would signal this whole process group.
    pid_t daemon = 0;
    in >> daemon;
    if (daemon > 0) kill(daemon, SIGKILL);  // which also frees a runner that still waits
    // Comes after the kill because a failed ASSERT leaves the test at once and would leave the
    // daemon running.
    ASSERT_TRUE(ended) << "the runner waited for the daemon";
    EXPECT_EQ(done.get(), "exit 4");
    // Otherwise the second round could read the first daemon's pid if its own program never wrote
    // one.
    std::filesystem::remove(pid_file);
  }
}

TEST(KernelMachine, Arm64IsWhatTheKernelReports) {
  auto machine = kernel_machine();
  ASSERT_TRUE(machine.has_value());
  // The fake answers ARM64 whatever it is asked, so on an x86_64 kernel a result taken from the
  // environment would be true where false is expected.
  FakeArm64Environment arm64;
  // The kernel's word wins over the environment.
  EXPECT_EQ(is_arm64(machine, arm64), *machine == "aarch64");
}
