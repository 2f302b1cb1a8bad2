#include <gtest/gtest.h>

#include <fstream>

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
  StandInVmicDriver driver{{files, autostart, processes, server, sections, launcher, sleeper}, "/vemora_vmic_test", 77};

  void SetUp() override {
    files.add_file("vemora-vmicd");
    sections.exists = false;
    // A started stand-in sets its ring up and adds its source; stopped, it takes both away.
    processes.on_start = [this](std::uint32_t pid, const std::string& log) {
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
  EXPECT_EQ(run.value().log,
            "registered vemora-vmicd to start with the session\nvemora-vmicd started (pid 1001)\n"
            "[vemora-vmicd] ready\nOK\n");
  EXPECT_TRUE(driver.is_installed());
  EXPECT_TRUE(driver.is_loaded());
  ASSERT_EQ(processes.starts.size(), 1u);
  const auto& program = processes.starts[0];
  EXPECT_EQ(program.path, files.app().string() + "/vemora-vmicd");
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

TEST_F(StandInDriver, InstallFailuresEndWithTheScriptsCodes) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::uint32_t code;
    std::string log_end;
  };
  const Case cases[] = {
      {"registration refused", [&] { autostart.register_error = "Permission denied (os error 13)"; }, 10,
       "registration failed: Permission denied (os error 13)\n"},
      {"the program does not start", [&] { processes.start_error = "Exec format error"; }, 20,
       "vemora-vmicd start failed: Exec format error\n"},
      {"the program ends at once",
       [&] {
         processes.on_start = [&](std::uint32_t pid, const std::string& log) {
           std::ofstream(log, std::ios::app) << "[vemora-vmicd] PulseAudio: Connection refused\n";
           processes.processes[pid] = false;
         };
       },
       20, "[vemora-vmicd] PulseAudio: Connection refused\nvemora-vmicd ended before its source came up\n"},
      {"its source never comes up",
       [&] { processes.on_start = [&](std::uint32_t, const std::string&) { sections.exists = true; sections.set_up(); }; }, 30,
       "Vemora device verification failed\n"},
      {"its ring is never set up", [&] { processes.on_start = [&](std::uint32_t, const std::string&) { server.add_vmic_source(); }; },
       30, "Vemora device verification failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    processes.processes.clear();
    server.devices.clear();
    autostart.register_error.reset();
    processes.start_error.reset();
    c.arrange();
    auto run = driver.install();
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value().exit_code, c.code);
    const auto& log = run.value().log;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.log_end.size())), c.log_end) << log;
  }
  // The wait for the source is bounded.
  EXPECT_LE(sleeper.sleeps, 2 * StandInVmicDriver::k_up_checks);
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
  server.devices.push_back({"sink", "alsa_output.pci", "Built-in Audio", "module-alsa-card.c", 3, true});
  ASSERT_EQ(driver.install().value().exit_code, 0u);
  CommandBodies bodies;
  VirtualMicState state;
  bind_vmic_driver_commands(bodies, std::shared_ptr<VirtualMicDriver>(&driver, [](VirtualMicDriver*) {}), state);
  EXPECT_EQ(bodies.virtual_mic_diagnose().body.json(),
            "is_installed: true\nis_loaded:    true\n\n$ audio server devices (Vemora)\n"
            "\nKind        : source\nName        : vemora_vmic\nDescription : Vemora Virtual Microphone\n"
            "Driver      : module-pipe-source.c\n");
  server.reachable = false;
  EXPECT_EQ(bodies.virtual_mic_diagnose().body.json(),
            "is_installed: true\nis_loaded:    false\n\n$ audio server devices (Vemora)\n");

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
  ASSERT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.started[0].program, "pavucontrol");
  EXPECT_EQ(launcher.started[1].program, "gnome-control-center");
}
