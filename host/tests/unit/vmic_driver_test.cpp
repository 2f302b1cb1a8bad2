/*
 * Checks the commands that install, remove, probe and diagnose the microphone driver, with fakes
 * for the program files, the elevated runner, the launcher and the registry. The fixture's bind
 * puts a PowerShell driver over those fakes behind the command bodies; a test then calls a body
 * and compares the reply with what the fakes recorded, such as the decoded script. Install and
 * uninstall go through the runner and a log in a private folder, while the probes use the registry
 * and the launcher. The last test binds a driver that throws instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/drivers/vmic_driver_commands.h"
#include "core/elevation/elevated_scripts.h"
#include "core/text/base64.h"
#include "core/vmic/virtual_mic_commands.h"
#include "tests/fakes/elevated_run_helpers.h"
#include "tests/fakes/fake_driver_ports.h"
#include "tests/fakes/fake_machine_registry.h"
#include "tests/fakes/fake_shared_sections.h"
#include "windows/powershell_vmic_driver.h"
#include "windows/vmic_driver_scripts.h"

using namespace vemora;

namespace {

// The runner's failure text, which the reply must pass on unchanged and without a prefix.
constexpr const char* k_cancelled = "사용자가 UAC 권한 요청을 취소했습니다.";

// For assertion messages: an unexpected success prints its body behind (ok), where the error text
// alone would say nothing useful.
std::string error_of(const Reply& r) { return r.ok ? "(ok) " + r.body.json().dump() : r.error_message(); }

// A test has to call bind before it uses bodies. Binding again replaces the commands, so one test
// can switch the architecture between cases.
class PowerShellDriver : public testing::Test {
 protected:
  // The number keeps the folders of two fixtures in one process apart, so files left by one test
  // cannot satisfy another.
  FakeProgramFiles files{std::filesystem::path(testing::TempDir()) / ("ps-driver-" + std::to_string(next_fixture()))};
  FakeElevatedRunner runner;
  FakeLauncher launcher;
  FakeRegistry registry;
  CommandBodies bodies;
  VirtualMicState idle_state;  // for the cases that never start the microphone

  static int next_fixture() {
    static int n = 0;
    return ++n;
  }
  // The 4242 ends up in the log names, as in vemora_install_4242.log. The state is handed on by
  // reference, so it must still be alive when uninstall is called.
  void bind(bool arm64, VirtualMicState& state) {
    bind_vmic_driver_commands(bodies, std::make_shared<PowerShellVmicDriver>(files, runner, launcher, registry, arm64, 4242),
                              state);
  }
  void bind(bool arm64) { bind(arm64, idle_state); }
  // The INF has a folder per architecture, but both device tools lie in VemoraDriver and differ by
  // name.
  void bundle(bool arm64) {
    files.add_file(arm64 ? "VemoraDriverArm64/VemoraAudio.inf" : "VemoraDriver/VemoraAudio.inf");
    files.add_file(arm64 ? "VemoraDriver/devcon-arm64.exe" : "VemoraDriver/devcon.exe");
  }
  // The runner writes `log` as PowerShell would and ends with `outcome`.
  void script_ends(Outcome<std::uint32_t> outcome, std::string log) { runner_ends(runner, outcome, std::move(log)); }
  // private_dirs still lists a folder after its removal, so the check looks at the disk. With no
  // folder listed the answer is true.
  bool private_dirs_gone() const {
    for (const auto& d : files.private_dirs)
      if (std::filesystem::exists(d)) return false;
    return true;
  }
};

}  // namespace

// The folder names carry letters outside ASCII and an apostrophe, which would end a single-quoted
// PowerShell string if it were not escaped. Whole scripts are compared, so a change to the script
// text needs its golden file changed too.
TEST(VmicDriverScripts, AreTheGoldenScriptsForAnApostropheAndANonAsciiFolder) {
  const std::string app = "C:\\Users\\O'Neil\\Vemora \uBB38\uC11C\\VemoraDriver\\";
  EXPECT_EQ(vmic_install_script(app + "devcon.exe", "Root\\vemora_audio",
                                "C:\\Users\\O'Neil\\AppData\\Local\\Temp\\vemora_install_4242.log",
                                app + "VemoraAudio.inf"),
            golden("vmic_install.ps1"));
  EXPECT_EQ(vmic_uninstall_script(app + "devcon.exe", "Root\\vemora_audio",
                                  "C:\\Users\\O'Neil\\AppData\\Local\\Temp\\vemora_uninstall_4242.log"),
            golden("vmic_uninstall.ps1"));
}

// Code 0 is the success case, and its reply leaves the log out. The other codes give the number
// and the log without its outer whitespace. That includes 3010, which Windows installers use for a
// pending restart; its empty log leaves nothing after the colon. A declined prompt has no code, so
// its text stands alone.
TEST_F(PowerShellDriver, InstallRepliesByTheScriptsExitCodeAndItsTrimmedLog) {
  struct Case {
    const char* what;
    Outcome<std::uint32_t> outcome;
    std::string log;
    bool ok;
    std::string reply;
  };
  const Case cases[] = {
      {"done", 0u, "pnputil exit 0\r\nOK\r\n", true,
       R"({"installed":true,"message":"VemoraAudio driver installed. The kernel module will load momentarily; the device should appear in the sound panel within a few seconds."})"},
      {"staging refused", 10u, "\r\n pnputil exit 5\r\n", false, "install script exited with code 10: pnputil exit 5"},
      {"a restart code is a code", 3010u, "", false, "install script exited with code 3010: "},
      {"prompt declined", Outcome<std::uint32_t>::failure(k_cancelled), "", false, k_cancelled},
  };
  bundle(false);
  bind(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script_ends(c.outcome, c.log);
    auto reply = bodies.virtual_mic_install();
    ASSERT_EQ(reply.ok, c.ok) << error_of(reply);
    EXPECT_EQ(c.ok ? reply.body.json().dump() : reply.error_message(), c.reply);
    EXPECT_TRUE(private_dirs_gone());
  }
  // What ran: PowerShell with the encoded install script of the bundle's paths, logging into
  // a private folder of its own.
  ASSERT_EQ(runner.runs.size(), 4u);
  const auto& run = runner.runs.front();
  EXPECT_EQ(run.program, "powershell.exe");
  // The last argument is left out here because it is the encoded script, which is decoded and
  // compared below.
  EXPECT_EQ(std::vector<std::string>(run.arguments.begin(), run.arguments.end() - 1),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"}));
  const std::string log = files.private_dirs.front() + "/vemora_install_4242.log";
  const std::string driver = files.app().string() + "/VemoraDriver/";
  EXPECT_EQ(decoded_script(run), vmic_install_script(driver + "devcon.exe", "Root\\vemora_audio", log, driver + "VemoraAudio.inf"));
  // Two runs must not share a folder, or one could pick up the other's log.
  EXPECT_NE(files.private_dirs[0], files.private_dirs[1]);
}

// The files are looked for before anything is elevated, so a missing one leads to neither a run
// nor a private folder.
TEST_F(PowerShellDriver, InstallWithoutItsBundleRunsNothing) {
  struct Case {
    const char* what;
    bool arm64;
    std::vector<std::string> present;
    std::string error;
  };
  const std::string app = files.app().string();
  // The ARM64 rows include a file of the other architecture on purpose: falling back to it would
  // change the reply.
  const Case cases[] = {
      {"no INF", false, {"VemoraDriver/devcon.exe"},
       "VemoraAudio.inf not found at " + app + "/VemoraDriver/VemoraAudio.inf. The driver bundle is missing from the app resources."},
      {"ARM64 looks in its own INF folder", true, {"VemoraDriver/VemoraAudio.inf", "VemoraDriver/devcon-arm64.exe"},
       "VemoraAudio.inf not found at " + app + "/VemoraDriverArm64/VemoraAudio.inf. The driver bundle is missing from the app resources."},
      {"no ARM64 device tool", true, {"VemoraDriverArm64/VemoraAudio.inf", "VemoraDriver/devcon.exe"},
       "devcon.exe not bundled at " + app + "/VemoraDriver/devcon-arm64.exe; cannot create the PnP device."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the files of the previous case, which could otherwise complete this one's bundle.
    std::filesystem::remove_all(files.app());
    for (const auto& f : c.present) files.add_file(f);
    bind(c.arm64);
    EXPECT_EQ(bodies.virtual_mic_install().error_message(), c.error);
  }
  files.resource_error = "No such file or directory (os error 2)";
  EXPECT_EQ(bodies.virtual_mic_install().error_message(), "resource_dir failed: No such file or directory (os error 2)");
  EXPECT_TRUE(runner.runs.empty());
  EXPECT_TRUE(files.private_dirs.empty());
}

// The microphone commands and the driver commands share one state here. Whether uninstall released
// the ring in time can only be seen while the script runs, so the fake run itself takes the
// reading.
TEST_F(PowerShellDriver, UninstallLetsGoOfTheRingBeforeItsScriptRuns) {
  FakeSharedSections sections;
  sections.set_up();
  VirtualMicState state;
  VirtualMicCommands vmic(sections);
  ASSERT_TRUE(vmic.start(state).ok);
  // No INF is added: uninstall needs just the device tool.
  files.add_file("VemoraDriver/devcon.exe");
  bind(false, state);
  // Starts as true so that the test fails if the script is never run.
  bool held_during_run = true;
  runner.script = [&](const FakeElevatedRunner::Run&) {
    held_during_run = !sections.mapped_views.empty() || state.running.load();
    return Outcome<std::uint32_t>(0u);
  };
  auto reply = bodies.virtual_mic_uninstall();
  EXPECT_TRUE(reply.ok && reply.body.json().is_null()) << error_of(reply);
  EXPECT_FALSE(held_during_run);
  EXPECT_FALSE(state.ring.has_value());
  EXPECT_TRUE(vmic.write("AAAAAA==", state).ok);  // a later write is dropped
  const std::string log = files.private_dirs.front() + "/vemora_uninstall_4242.log";
  EXPECT_EQ(decoded_script(runner.runs.at(0)),
            vmic_uninstall_script(files.app().string() + "/VemoraDriver/devcon.exe", "Root\\vemora_audio", log));

  script_ends(20u, "Vemora device still present after removal\r\n");
  EXPECT_EQ(bodies.virtual_mic_uninstall().error_message(),
            "uninstall script exited with code 20: Vemora device still present after removal");

  std::filesystem::remove(files.app() / "VemoraDriver/devcon.exe");
  EXPECT_EQ(bodies.virtual_mic_uninstall().error_message(),
            "devcon.exe not bundled at " + files.app().string() + "/VemoraDriver/devcon.exe; cannot remove the PnP device.");

  // A broken lock stops the removal before any script.
  ASSERT_TRUE(vmic.start(state).ok);
  state.ring_lock.poison();
  EXPECT_EQ(bodies.virtual_mic_uninstall().error_message(), "poisoned lock: another task failed inside");
  EXPECT_FALSE(state.running.load());
  // The two runs are the successful one and the one that ended with code 20. The missing tool and
  // the broken lock both stopped short of the runner.
  EXPECT_EQ(runner.runs.size(), 2u);
}

// Installed is read from the registry and loaded from what PowerShell prints, so the two can
// differ, as in the second report.
TEST_F(PowerShellDriver, ProbesDiagnosisAndPrivacyPage) {
  bind(false);
  // PowerShell unavailable: both probes false and the report without a listing.
  EXPECT_FALSE(bodies.virtual_mic_is_installed().body.json().get<bool>());
  EXPECT_FALSE(bodies.virtual_mic_is_loaded().body.json().get<bool>());
  EXPECT_EQ(bodies.virtual_mic_diagnose().body.json(), "is_installed: false\nis_loaded:    false\n\n$ Get-PnpDevice (Vemora)\n");

  registry.keys = {"SYSTEM\\CurrentControlSet\\Services\\vemora_audio"};
  // Loaded means that the output, once trimmed, is exactly yes. Empty output, an error text or a
  // repeated yes counts as not loaded.
  for (auto [out, loaded] : {std::pair{" yes\r\n", true}, {"", false}, {"Get-PnpDevice : not recognized", false}, {"yes yes", false}}) {
    launcher.outputs["powershell"] = out;
    EXPECT_EQ(bodies.virtual_mic_is_loaded().body.json().get<bool>(), loaded) << out;
  }
  // The fake gives this text to the loaded probe and to the listing alike. The probe takes it as
  // not loaded, and the report carries it untrimmed.
  launcher.outputs["powershell"] = "\r\n\r\nStatus : OK\r\n";
  EXPECT_EQ(bodies.virtual_mic_diagnose().body.json(),
            "is_installed: true\nis_loaded:    false\n\n$ Get-PnpDevice (Vemora)\n\r\n\r\nStatus : OK\r\n");
  // The listing is the last thing diagnose launches, so back() is its command.
  EXPECT_EQ(launcher.started.back().arguments.at(2),
            "Get-PnpDevice | Where-Object { $_.FriendlyName -match 'Vemora' -or $_.Service -match 'vemora' } | "
            "Format-List Status, Class, FriendlyName, Service, Problem | Out-String");

  // Nothing is startable yet, so the launcher's own error becomes the reply. Once cmd can start,
  // the microphone page is opened although the argument names another one.
  EXPECT_EQ(bodies.open_privacy_settings("screen_recording").error_message(), "No such file or directory");
  launcher.startable = {"cmd"};
  auto opened = bodies.open_privacy_settings("screen_recording");
  EXPECT_TRUE(opened.ok && opened.body.json().is_null());
  EXPECT_EQ(launcher.started.back().arguments, (std::vector<std::string>{"/C", "start", "", "ms-settings:privacy-microphone"}));
}

namespace {

// is_installed returns normally while is_loaded throws, so a diagnosis gets as far as its loaded
// probe and fails there.
class ThrowingDriver : public VirtualMicDriver {
 public:
  bool is_installed() override { return true; }
  bool is_loaded() override { throw std::runtime_error("probe panicked"); }
  DriverRunOutcome install() override { throw std::runtime_error("install panicked"); }
  DriverRunOutcome uninstall() override { throw std::runtime_error("uninstall panicked"); }
  std::string listing_heading() override { return "$ heading"; }
  std::optional<std::string> device_listing() override { return std::nullopt; }
  std::optional<std::string> open_privacy_settings() override { return std::nullopt; }
};

}  // namespace

// An exception from the driver must end as a reply. The loaded probe turns it into an ok reply of
// false, while the others put their task's name before the exception's text. The idle state has no
// ring, so uninstall gets past the release and reaches the driver.
TEST(VmicDriverCommands, BodiesThatCannotBeJoinedAnswerTheirTaskTexts) {
  CommandBodies bodies;
  VirtualMicState state;
  bind_vmic_driver_commands(bodies, std::make_shared<ThrowingDriver>(), state);
  auto loaded = bodies.virtual_mic_is_loaded();
  EXPECT_TRUE(loaded.ok && loaded.body.json() == false);
  EXPECT_EQ(bodies.virtual_mic_install().error_message(), "install task failed: install panicked");
  EXPECT_EQ(bodies.virtual_mic_uninstall().error_message(), "uninstall task failed: uninstall panicked");
  EXPECT_EQ(bodies.virtual_mic_diagnose().error_message(), "diagnose task failed: probe panicked");
}
