/*
 * Tests the Linux adapters that register, locate, start and stop a helper program, using real
 * files and processes. One fixture sends the user's configuration to a temporary folder, so that
 * autostart entries and private folders can be inspected there. The other adds a private
 * PulseAudio, on which the real helper is started, recognised by its instance name and stopped.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "linux/executable_files.h"
#include "linux/proc_stand_ins.h"
#include "linux/xdg_autostart.h"
#include "tests/system/pulse_test_server.h"

using namespace vemora;

namespace {

std::string slurp(const std::filesystem::path& p) {
  // A file that does not exist gives an empty string, which lets a log be polled before it has
  // been created.
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class UserFolder : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/vemora-stand-in-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

}  // namespace

TEST_F(UserFolder, AutostartEntryIsWrittenWithoutFollowingAPlantedLinkAndRemoved) {
  XdgAutostart autostart;
  // The space and the dollar sign in the path are there to test the quoting of the Exec line
  // below.
  StandInProgram program{"vemora-vmicd", "/opt/My $Apps/vemora-vmicd", "Vemora Virtual Microphone", "", "", ""};
  EXPECT_FALSE(autostart.registered("vemora-vmicd"));
  // Someone planted a link where the entry goes.
  std::filesystem::create_directories(dir / "config/autostart");
  std::ofstream(dir / "victim") << "keep";
  std::filesystem::create_symlink(dir / "victim", dir / "config/autostart/vemora-vmicd.desktop");
  // A link at the entry's place does not count as a registration, even though its target exists.
  EXPECT_FALSE(autostart.registered("vemora-vmicd"));

  ASSERT_EQ(autostart.register_program(program), std::nullopt);
  EXPECT_TRUE(autostart.registered("vemora-vmicd"));
  // The target is unchanged, so the entry took the link's place and was not written through it.
  EXPECT_EQ(slurp(dir / "victim"), "keep");
  // The four backslashes here are two in the file. One escapes the dollar sign inside the quoted
  // Exec argument, and the other escapes that backslash, as string values of desktop entries need.
  EXPECT_EQ(slurp(dir / "config/autostart/vemora-vmicd.desktop"),
            "[Desktop Entry]\nType=Application\nName=Vemora Virtual Microphone\n"
            "Exec=\"/opt/My \\\\$Apps/vemora-vmicd\"\nNoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");

  ASSERT_EQ(autostart.unregister("vemora-vmicd"), std::nullopt);
  EXPECT_FALSE(autostart.registered("vemora-vmicd"));
  // Removing an entry that is already gone counts as success.
  EXPECT_EQ(autostart.unregister("vemora-vmicd"), std::nullopt);
}

TEST_F(UserFolder, PrivateFoldersAreNewAndOnlyTheUsers) {
  setenv("TMPDIR", dir.c_str(), 1);
  ExecutableFiles files;
  auto a = files.create_private_dir();
  auto b = files.create_private_dir();
  unsetenv("TMPDIR");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.value(), b.value());
  struct stat st {};
  ASSERT_EQ(lstat(a.value().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(std::filesystem::path(a.value()).parent_path(), dir);
  auto resources = files.resource_dir();
  ASSERT_TRUE(resources.ok());
  EXPECT_TRUE(std::filesystem::exists(resources.value() + "/vemora_system_tests"));
}

namespace {

class StandInOnPulse : public PulseTestServer {};

}  // namespace

TEST_F(StandInOnPulse, IsStartedWithItsLogFoundByItsInstanceAndStopped) {
  ExecutableFiles files;
  auto resources = files.resource_dir();
  ASSERT_TRUE(resources.ok());
  // The process id keeps test programs that run at the same time from sharing a ring.
  const std::string ring = "/vemora_vmic_adapter_test_" + std::to_string(getpid());
  StandInProgram program{"vemora-vmicd", resources.value() + "/vemora-vmicd", "", "VEMORA_VMIC_RING", ring,
                         "/vemora_vmic_ring"};
  StandInProgram other = program;
  // The same program under another instance name: it must not be mistaken for the one started
  // below.
  other.instance = ring + "_other";
  ProcStandIns processes;
  EXPECT_TRUE(processes.running(program).empty());

  // The helper inherits this setting when it starts. It is taken back right after, so that later
  // tests in this process do not see it.
  setenv("VEMORA_VMIC_RING", ring.c_str(), 1);
  const std::string log = dir() + "/vmicd.log";
  auto started = processes.start(program, log);
  unsetenv("VEMORA_VMIC_RING");
  ASSERT_TRUE(started.ok()) << started.error();
  bool ready = false;
  // Polls for at most 100 x 100 ms, about 10 seconds, for the helper's own word that it is up.
  for (int i = 0; i < 100 && !ready; ++i) {
    ready = slurp(log).find("ready") != std::string::npos;
    if (!ready) usleep(100000);
  }
  EXPECT_TRUE(ready) << slurp(log);
  // The log may be read and written by its owner alone.
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Handed to init: not a child of this process.
  EXPECT_EQ(waitpid(static_cast<pid_t>(started.value()), nullptr, WNOHANG), -1);
  EXPECT_EQ(processes.running(program), std::vector<std::uint32_t>{started.value()});
  EXPECT_TRUE(processes.running(other).empty());
  // A second start with the same log is refused: the log is always created new.
  EXPECT_FALSE(processes.start(program, log).ok());

  processes.stop(started.value(), false);
  // The process need not be gone when stop() returns, so it gets up to 100 x 50 ms to end.
  for (int i = 0; i < 100 && processes.alive(started.value()); ++i) usleep(50000);
  EXPECT_FALSE(processes.alive(started.value()));
  EXPECT_TRUE(processes.running(program).empty());
}
