#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/drivers/stand_in_vmic_driver.h"
#include "core/drivers/vmic_driver_commands.h"
#include "tests/fakes/fake_driver_ports.h"
#include "tests/fakes/fake_shared_sections.h"

using namespace vemora;

namespace {

class StandInDriver : public testing::Test {
 protected:
  FakeProgramFiles files{std::filesystem::path(testing::TempDir()) / "stand-in-driver"};
  FakeAutostart autostart;
  FakeStandIns processes;
  FakeAudioServer server;
  FakeSharedSections sections;
  FakeLauncher launcher;
  CountingSleeper sleeper;
  // Declared after the fakes because members are initialized in this order and the driver is built
  // from them. The 77 returns in the name of the install log, vemora_install_77.log.
  StandInVmicDriver driver{{files, autostart, processes, server, sections, launcher, sleeper}, "/vemora_vmic_test", 77};

  // Also called by hand from the table of failed installs, to put back the hooks that a case has
  // replaced.
  void SetUp() override {
    files.add_file("vemora-vmicd");
    sections.exists = false;
    // A started stand-in sets its ring up and adds its source; stopped, it takes both away.
    processes.on_start = [this](std::uint32_t pid, const std::string& log) {
      // Appends, because the driver's own "started" line comes first in the same log.
      std::ofstream(log, std::ios::app) << "[vemora-vmicd] ready\n";
      sections.exists = true;
      sections.set_up();
      server.add_vmic_source(pid);
    };
    processes.on_stop = [this](std::uint32_t) {
      sections.exists = false;
      server.drop("vemora_vmic");
    };
  }
};

}  // namespace

TEST_F(StandInDriver, InstallRegistersAndStartsOneStandInPerRing) {
  EXPECT_FALSE(driver.is_installed());
  EXPECT_FALSE(driver.is_loaded());
  auto run = driver.install();
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run.value().exit_code, 0u);
  // The program's own output stands between the driver's lines, so the log reads in the order
  // things happened.
  EXPECT_EQ(run.value().log,
            "vemora-vmicd started (pid 1001)\n[vemora-vmicd] ready\n"
            "registered vemora-vmicd to start with the session\nOK\n");
  EXPECT_TRUE(driver.is_installed());
  EXPECT_TRUE(driver.is_loaded());
  ASSERT_EQ(processes.starts.size(), 1u);
  const auto& program = processes.starts[0];
  EXPECT_EQ(program.path, files.app().string() + "/vemora-vmicd");
  // The ring's name is handed to the program through this variable. The ring under test differs
  // from the default one, so a mix-up of the two would show.
  EXPECT_EQ(program.instance_variable, "VEMORA_VMIC_RING");
  EXPECT_EQ(program.instance, "/vemora_vmic_test");
  EXPECT_EQ(program.default_instance, "/vemora_vmic_ring");
  EXPECT_EQ(autostart.entries.at("vemora-vmicd").path, program.path);
  // The log's private folder is gone after the run.
  ASSERT_EQ(files.private_dirs.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(files.private_dirs[0]));

  // Over a running one: registered again, nothing started.
  auto again = driver.install();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value().exit_code, 0u);
  EXPECT_NE(again.value().log.find("vemora-vmicd already running (pid 1001)"), std::string::npos);
  EXPECT_EQ(processes.starts.size(), 1u);
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, which then
// fails the checks on its content.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(StandInDriver, AFailedInstallSaysWhyInOneSentenceKeepsItsLogAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    // The code tells the failed stage: 10 for the registration, 20 for a program that does not
    // start or ends early, 30 for a device that does not come up.
    std::uint32_t code;
    std::string why;
    std::vector<std::string> logged;  // in the log file, in this order
  };
  const Case cases[] = {
      {"registration refused", [&] { autostart.register_error = "Permission denied (os error 13)"; }, 10,
       "registration failed: Permission denied (os error 13)",
       {"vemora-vmicd started (pid 1001)\n", "[vemora-vmicd] ready\n",
        "vemora-vmicd (pid 1001) stopped as the install failed\n"}},
      {"the program does not start", [&] { processes.start_error = "Exec format error"; }, 20,
       "vemora-vmicd start failed: Exec format error", {}},
      {"the program ends at once",
       [&] {
         // The process is marked dead right after writing its log. The reason given to the caller
         // is its last log line without the "[vemora-vmicd] " prefix.
         processes.on_start = [&](std::uint32_t pid, const std::string& log) {
           std::ofstream(log, std::ios::app) << "[vemora-vmicd] starting\n[vemora-vmicd] PulseAudio: Connection refused\n";
           processes.processes[pid] = false;
         };
       },
       20, "vemora-vmicd ended before its source came up: PulseAudio: Connection refused",
       {"vemora-vmicd started (pid 1001)\n", "[vemora-vmicd] starting\n"}},
      {"its source never comes up",
       [&] {
         // Sets the ring up but adds no source. The next case does the reverse, so neither half
         // passes for a working device.
         processes.on_start = [&](std::uint32_t, const std::string& log) {
           std::ofstream(log, std::ios::app) << "[vemora-vmicd] waiting\n";
           sections.exists = true;
           sections.set_up();
         };
       },
       30, "Vemora device verification failed",
       {"vemora-vmicd started (pid 1001)\n", "[vemora-vmicd] waiting\n",
        "vemora-vmicd (pid 1001) stopped as the install failed\n"}},
      {"its ring is never set up, and it does not end on SIGTERM",
       [&] {
         processes.on_start = [&](std::uint32_t, const std::string&) { server.add_vmic_source(); };
         // The polite stop has no effect here, so the log must say "killed" where the other cases
         // say "stopped".
         processes.ignores_sigterm = true;
       },
       30, "Vemora device verification failed", {"vemora-vmicd (pid 1001) killed as the install failed\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture, and each expects its first process to get pid 1001, so what the
    // previous case started, registered or broke has to be cleared first.
    SetUp();
    processes.processes.clear();
    processes.starts.clear();
    processes.ignores_sigterm = false;
    server.devices.clear();
    autostart.register_error.reset();
    processes.start_error.reset();
    // Failed installs keep their private folder, so the list grows by one with each case and the
    // newest entry belongs to this run.
    const std::size_t dirs = files.private_dirs.size();
    c.arrange();
    auto run = driver.install();
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value().exit_code, c.code);
    ASSERT_EQ(files.private_dirs.size(), dirs + 1);
    const std::string log_path = files.private_dirs.back() + "/vemora_install_77.log";
    // On failure the caller gets one line, the reason and the path, while the full output stays in
    // the file.
    EXPECT_EQ(run.value().log, c.why + "; the install log is in " + log_path);
    EXPECT_EQ(run.value().log.find('\n'), std::string::npos);
    // The whole run stays in the file, ending with why.
    const std::string logged = file_text(log_path);
    std::size_t at = 0;
    for (const auto& part : c.logged) {
      // Each search resumes at the previous match, so a part that appears only earlier in the file
      // counts as missing.
      at = logged.find(part, at);
      ASSERT_NE(at, std::string::npos) << part << " not in order in: " << logged;
    }
    // The size comparison comes first, since the subtraction in substr would wrap around on a log
    // shorter than the reason.
    EXPECT_TRUE(logged.size() > c.why.size() && logged.substr(logged.size() - c.why.size() - 1) == c.why + "\n")
        << logged;
    // Nothing registered, and nothing it started still runs.
    EXPECT_FALSE(driver.is_installed());
    EXPECT_EQ(autostart.entries.count("vemora-vmicd"), 0u);
    for (auto [pid, alive] : processes.processes) EXPECT_FALSE(alive) << pid;
  }
  // The wait for the source is bounded.
  EXPECT_LE(sleeper.sleeps, 5 * 2 * StandInVmicDriver::k_up_checks);
}

TEST_F(StandInDriver, AFailedInstallLeavesAStandInItDidNotStartRunning) {
  // Another one serves the instance but never gets its ring set up.
  processes.processes[900] = true;
  server.add_vmic_source(900);
  auto run = driver.install();
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().exit_code, 30u);
  EXPECT_TRUE(processes.processes[900]);
  EXPECT_TRUE(processes.stops.empty());
  EXPECT_FALSE(driver.is_installed());
}

TEST_F(StandInDriver, OnlyASourceThatARunningStandInFeedsCountsAsLoaded) {
  ASSERT_EQ(driver.install().value().exit_code, 0u);
  ASSERT_TRUE(driver.is_loaded());
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      // Killed: its source and its ring stay behind, set up as they were.
      {"the stand-in was killed", [&] { processes.processes[1001] = false; }},
      {"the source left is marked with another stand-in",
       [&] {
         server.devices.clear();
         server.add_vmic_source(999);
       }},
      {"the source left plays another ring",
       [&] {
         server.devices.clear();
         server.add_vmic_source(1001, "vemora_vmic", "/vemora_vmic_other");
       }},
      {"nobody serves the ring any more", [&] { sections.abandoned_by_driver = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores a fully loaded state before each case, so that the one thing the case changes is
    // what makes is_loaded() false.
    processes.processes[1001] = true;
    server.devices.clear();
    server.add_vmic_source(1001);
    sections.abandoned_by_driver = false;
    c.arrange();
    EXPECT_FALSE(driver.is_loaded());
  }
  // The source a restarted stand-in feeds under the name the server gave it.
  processes.processes[1001] = true;
  sections.abandoned_by_driver = false;
  server.devices.clear();
  // Both sources exist at once. The stale one of pid 999 must not hide the live one, which is
  // recognized by its pid and ring although its name has a suffix.
  server.add_vmic_source(999);
  server.add_vmic_source(1001, "vemora_vmic.2");
  EXPECT_TRUE(driver.is_loaded());
}

TEST_F(StandInDriver, AnOverlappingInstallWhoseStandInLeftTheRingToAnotherSucceeds) {
  // The stand-in this install starts finds the ring held by the one another install started.
  processes.on_start = [this](std::uint32_t pid, const std::string& log) {
    std::ofstream(log, std::ios::app) << "[vemora-vmicd] /vemora_vmic_test is served by another driver (VEMORA_VMIC_RING names another ring)\n";
    processes.processes[pid] = false;
    processes.processes[2002] = true;
    sections.exists = true;
    sections.set_up();
    server.add_vmic_source(2002);
  };
  auto run = driver.install();
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().exit_code, 0u) << run.value().log;
  EXPECT_NE(run.value().log.find("vemora-vmicd (pid 1001) ended: pid 2002 serves it\n"), std::string::npos);
  EXPECT_TRUE(driver.is_loaded());
}

TEST_F(StandInDriver, UninstallStopsItAndTakesRegistrationAndSourceAway) {
  ASSERT_EQ(driver.install().value().exit_code, 0u);
  auto run = driver.uninstall();
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().exit_code, 0u);
  EXPECT_EQ(run.value().log, "vemora-vmicd stopped (pid 1001)\nOK\n");
  EXPECT_FALSE(driver.is_installed());
  EXPECT_FALSE(driver.is_loaded());
  EXPECT_EQ(processes.stops, (std::vector<std::pair<std::uint32_t, bool>>{{1001, false}}));

  // Nothing left to remove is no failure.
  EXPECT_EQ(driver.uninstall().value().log, "Vemora device already absent\nOK\n");

  // A stand-in that ignores SIGTERM is killed, and the source it leaves is unloaded.
  ASSERT_EQ(driver.install().value().exit_code, 0u);
  processes.ignores_sigterm = true;
  // With an empty hook the source outlives its process, so the uninstall has to remove it from the
  // server itself. The pid is 1002 because this is the second start in the test.
  processes.on_stop = [](std::uint32_t) {};
  run = driver.uninstall();
  EXPECT_EQ(run.value().exit_code, 0u) << run.value().log;
  EXPECT_EQ(server.removed, std::vector<std::string>{"vemora_vmic"});
  EXPECT_NE(run.value().log.find("did not end on SIGTERM (pid 1002); killed"), std::string::npos);

  // A source that cannot be removed; then a registration that stays.
  server.add_vmic_source();
  server.remove_error = "Access denied";
  run = driver.uninstall();
  EXPECT_EQ(run.value().exit_code, 20u);
  EXPECT_EQ(run.value().log,
            "Vemora device already absent\nremoved leftover source vemora_vmic: Access denied\n"
            "Vemora device still present after removal\n");
  // With the source gone, the registration is the one thing left that can fail, which gives 30.
  server.devices.clear();
  autostart.entries["vemora-vmicd"] = {};
  autostart.unregister_error = "Read-only file system (os error 30)";
  run = driver.uninstall();
  EXPECT_EQ(run.value().exit_code, 30u);
  EXPECT_EQ(run.value().log,
            "Vemora device already absent\nregistration removal failed: Read-only file system (os error 30)\n"
            "Vemora registration still present\n");
}

TEST_F(StandInDriver, DiagnosisListsTheServersVemoraDevicesAndOpensThePrivacyPage) {
  // A device that is not Vemora's, which must not appear in the listing.
  server.devices.push_back({"sink", "alsa_output.pci", "Built-in Audio", "module-alsa-card.c", 3, true});
  ASSERT_EQ(driver.install().value().exit_code, 0u);
  CommandBodies bodies;
  VirtualMicState state;
  // The fixture owns the driver, so the shared pointer gets a deleter that does nothing; a normal
  // one would delete a member object.
  bind_vmic_driver_commands(bodies, std::shared_ptr<VirtualMicDriver>(&driver, [](VirtualMicDriver*) {}), state);
  EXPECT_EQ(bodies.virtual_mic_diagnose().body.json(),
            "is_installed: true\nis_loaded:    true\n\n$ audio server devices (Vemora)\n"
            "\nKind        : source\nName        : vemora_vmic\nDescription : Vemora Virtual Microphone\n"
            "Driver      : module-pipe-source.c\n");
  // An unreachable server makes is_loaded false and the list empty although the process still
  // runs. The registration does not depend on the server, so is_installed stays true.
  server.reachable = false;
  EXPECT_EQ(bodies.virtual_mic_diagnose().body.json(),
            "is_installed: true\nis_loaded:    false\n\n$ audio server devices (Vemora)\n");

  // One program can be started in each round, and either one is enough for a null success reply.
  for (auto startable : {std::vector<std::string>{"gnome-control-center"}, {"pavucontrol"}}) {
    launcher.startable = startable;
    auto reply = bodies.open_privacy_settings("microphone");
    EXPECT_TRUE(reply.ok && reply.body.json().is_null());
  }
  EXPECT_EQ(launcher.started.back().program, "pavucontrol");
}

TEST_F(StandInDriver, ThePrivacyPageAnswersTheSystemsErrorWhenNothingCouldBeStarted) {
  CommandBodies bodies;
  VirtualMicState state;
  bind_vmic_driver_commands(bodies, std::shared_ptr<VirtualMicDriver>(&driver, [](VirtualMicDriver*) {}), state);
  launcher.startable = {};
  auto reply = bodies.open_privacy_settings("screen_recording");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error_message(), "No such file or directory");
  // Both programs were tried, in this order, before the system's error was returned.
  ASSERT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.started[0].program, "pavucontrol");
  EXPECT_EQ(launcher.started[1].program, "gnome-control-center");
}
