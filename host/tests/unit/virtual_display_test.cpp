#include <gtest/gtest.h>

#include <memory>

#include "core/display/device_frames.h"
#include "core/display/display_device_control.h"
#include "core/display/monitor_list.h"
#include "core/display/placement_list.h"
#include "core/display/virtual_display_commands.h"
#include "core/drivers/display_driver_commands.h"
#include "core/drivers/stand_in_display_driver.h"
#include "tests/fakes/elevated_run_helpers.h"
#include "tests/fakes/fake_display_devices.h"
#include "tests/fakes/fake_driver_ports.h"
#include "tests/fakes/fake_random_source.h"
#include "windows/display_driver_scripts.h"
#include "windows/powershell_display_driver.h"
#include "windows/powershell_text.h"

using namespace vemora;

namespace {

using Bytes8 = std::vector<std::uint8_t>;

// The reply for a failure at the enumerate step. It is a fixed wording, so the system's own text
// for the error does not show up in it.
const char* k_not_enumerated =
    "SetupDiEnumDeviceInterfaces failed (Win32 error WIN32_ERROR(259)) — is the VemoraDisplay device installed and OK "
    "in Device Manager?";

// Flattens a reply to one string so that success and failure compare alike. A command that
// succeeds without a value gives null.
std::string text_of(const Reply& r) { return r.ok ? r.body.json().dump() : "error: " + r.error_message(); }

// The bytes run from 0xA0 to 0xDF, so no high nibble is ever 4. The version nibble that the
// plug-in test finds must therefore have been set by the code and can't come from the random bytes
// by luck.
std::vector<std::uint8_t> counting_bytes() {
  std::vector<std::uint8_t> b(64);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0xA0 + i);
  return b;
}

// The device commands on scripted devices; the driver's probes and runs are not used here.
struct DeviceCommands : testing::Test {
  FakeDisplayDevices devices;
  FakeRandomSource random{counting_bytes()};
  CountingSleeper sleeper;
  CommandBodies bodies;

  // The control works on the fixture's own fakes, so a test can change them after binding and the
  // next command sees the change.
  void SetUp() override {
    bind_virtual_display_commands(bodies, std::make_shared<DisplayDeviceControl>(devices, random, sleeper));
  }
  void not_installed() { devices.open_failure = DeviceOpenFailure{DeviceOpenStep::enumerate, {259, "No more data is available."}}; }
};

}  // namespace

TEST_F(DeviceCommands, SendTheDriversRecordsByteForByte) {
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in(0, 0)), "null");
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in(0, 0)), "null");
  EXPECT_EQ(text_of(bodies.virtual_display_update_mode(2, 1280, 720, 75)), "null");
  EXPECT_EQ(text_of(bodies.virtual_display_plug_out(0)), "null");
  ASSERT_EQ(devices.controls.size(), 4u);

  // A plug-in record is 24 bytes: eight bytes that are zero for these arguments, then the 16-byte
  // GUID. Byte 15 of the record is thus byte 7 of the GUID, and byte 16 is its byte 8.
  for (int i : {0, 1}) {
    const auto& plug = devices.controls[i];
    EXPECT_EQ(plug.code, 0x0030C004u);
    ASSERT_EQ(plug.input.size(), 24u);
    EXPECT_EQ(Bytes8(plug.input.begin(), plug.input.begin() + 8), Bytes8(8, 0));
    // A random GUID in memory layout: version 4 in Data3's high nibble, the variant in Data4[0].
    EXPECT_EQ(plug.input[15] >> 4, 4);
    EXPECT_EQ(plug.input[16] & 0xC0, 0x80);
  }
  // Two plug-ins with equal arguments still need different GUIDs.
  EXPECT_NE(Bytes8(devices.controls[0].input.begin() + 8, devices.controls[0].input.end()),
            Bytes8(devices.controls[1].input.begin() + 8, devices.controls[1].input.end()));

  // Five little-endian 32-bit numbers: monitor 2, a mode count of 1, then 1280 (0x0500), 720
  // (0x02D0) and 75 (0x4B).
  EXPECT_EQ(devices.controls[2].code, 0x0030C00Cu);
  EXPECT_EQ(devices.controls[2].input, (Bytes8{0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0x05, 0, 0, 0xD0, 0x02, 0, 0, 0x4B, 0, 0, 0}));
  EXPECT_EQ(devices.controls[3].code, 0x0030C008u);
  EXPECT_EQ(devices.controls[3].input, (Bytes8{0, 0, 0, 0}));
  // Four commands have run and no handle is left, so a command closes what it opened.
  EXPECT_EQ(devices.open_handles, 0);
}

TEST_F(DeviceCommands, AnswerTheFailuresInTheirOwnWords) {
  struct Case {
    const char* what;
    std::optional<DeviceOpenFailure> open_failure;
    std::optional<std::uint32_t> refusal;
    std::string reply;
  };
  // The HRESULT is 0x80070000 with the Win32 code in its low bits: 13 gives 0x8007000D and 32
  // gives 0x80070020. Line ends and blanks after the system's message are cut off, and quotes and
  // backslashes within it are escaped.
  const Case cases[] = {
      {"not installed", DeviceOpenFailure{DeviceOpenStep::enumerate, {259, ""}}, {}, std::string("error: ") + k_not_enumerated},
      {"no device set", DeviceOpenFailure{DeviceOpenStep::device_set, {13, "The data is invalid.\r\n"}}, {},
       R"(error: SetupDiGetClassDevsW failed: Error { code: HRESULT(0x8007000D), message: "The data is invalid." })"},
      {"no detail size", DeviceOpenFailure{DeviceOpenStep::detail_size, {0, ""}}, {},
       "error: SetupDiGetDeviceInterfaceDetailW: required_size=0"},
      {"no detail", DeviceOpenFailure{DeviceOpenStep::detail, {122, ""}}, {},
       "error: SetupDiGetDeviceInterfaceDetailW (second call) failed: WIN32_ERROR(122)"},
      {"quotes and backslashes in the system text",
       DeviceOpenFailure{DeviceOpenStep::open_file, {32, "\"C:\\dev\" is in use. \n"}}, {},
       R"(error: CreateFileW on VemoraDisplay device failed: Error { code: HRESULT(0x80070020), message: "\"C:\\dev\" is in use." })"},
      {"the driver refuses", {}, 31u, "error: DeviceIoControl(0x0030C004) failed: WIN32_ERROR(31)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings are overwritten on every turn, so the last row clears the open failure of the
    // row before it and gets as far as the driver's refusal.
    devices.open_failure = c.open_failure;
    devices.refusal = c.refusal;
    EXPECT_EQ(text_of(bodies.virtual_display_plug_in(0, 0)), c.reply);
    // This matters most for the refused request, where the device was already open when the
    // failure came.
    EXPECT_EQ(devices.open_handles, 0);
  }
}

TEST_F(DeviceCommands, WithoutTheDriverNothingIsSentOrLeftOpen) {
  not_installed();
  const std::string expected = std::string("error: ") + k_not_enumerated;
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in(0, 0)), expected);
  EXPECT_EQ(text_of(bodies.virtual_display_plug_out(0)), expected);
  EXPECT_EQ(text_of(bodies.virtual_display_update_mode(0, 1920, 1080, 60)), expected);
  // The move looks for the adapter by name and does not open the device, so its error differs from
  // the others.
  EXPECT_EQ(text_of(bodies.virtual_display_move_offscreen()),
            "error: No Vemora display adapter enumerated — is the monitor plugged in?");
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in_offscreen(0, 0)), expected);
  EXPECT_EQ(sleeper.sleeps, 0);  // a failed plug-in answers at once
  EXPECT_TRUE(devices.controls.empty());
  EXPECT_TRUE(devices.changes.empty());
  EXPECT_EQ(devices.open_handles, 0);
}

TEST_F(DeviceCommands, NoGuidClosesTheDeviceAndSendsNothing) {
  // The source fails instead of handing out bytes. Binding again replaces the commands from SetUp,
  // which would still draw from the working source.
  FakeRandomSource failing({}, true);
  bind_virtual_display_commands(bodies, std::make_shared<DisplayDeviceControl>(devices, failing, sleeper));
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in(0, 0)),
            R"(error: CoCreateGuid failed: Error { code: HRESULT(0x80004005), message: "Unspecified error" })");
  // A plug-in record without a GUID must not reach the driver, so the command stops before sending
  // anything.
  EXPECT_TRUE(devices.controls.empty());
  EXPECT_EQ(devices.open_handles, 0);
}

TEST_F(DeviceCommands, TheAdapterLookupMatchesTheDescriptionIgnoringAsciiCase) {
  DisplayDeviceControl control(devices, random, sleeper);
  devices.add_adapter(u"\\\\.\\DISPLAY1", u"Intel(R) UHD Graphics");
  // The field starts with the searched word and is then filled with v to its end. Code that reads
  // it without looking for the NUL would find a match here, or run past the field.
  DisplayAdapterEntry unterminated;  // a description that fills its field without a NUL is empty
  unterminated.device_name[0] = u'X';
  unterminated.device_string.fill(u'v');
  std::u16string word = u"vemora";
  std::copy(word.begin(), word.end(), unterminated.device_string.begin());
  devices.adapter_list.push_back(unterminated);
  // Neither the Intel adapter nor the unterminated entry may match.
  EXPECT_FALSE(control.find_display_device_name());
  devices.add_adapter(u"\\\\.\\DISPLAY3", u"VEMORA Virtual Display Adapter");
  devices.add_adapter(u"\\\\.\\DISPLAY4", u"Vemora second");
  auto name = control.find_display_device_name();
  ASSERT_TRUE(name);
  // The first match in list order wins, so DISPLAY4 is passed over. The name keeps its closing NUL
  // because it is handed on as a C string.
  EXPECT_EQ(name.value(), std::u16string(u"\\\\.\\DISPLAY3") + u'\0');
}

TEST_F(DeviceCommands, MoveOffscreenWritesThePlacementOverTheCurrentSettings) {
  devices.add_adapter(u"\\\\.\\DISPLAY3", u"Vemora Display");
  DevMode current = empty_devmode();
  // These values differ from the ones the move writes, so whatever is left over from them would
  // show in the checks below.
  write_devmode(current, DevModeFields{220, 0, 0x00000001, 5, 6, 24, 800, 600, 30});
  current[0] = 'V';  // the device name the system reports stays
  devices.current = current;
  EXPECT_EQ(text_of(bodies.virtual_display_move_offscreen()), "null");
  // The second move has no current settings to start from and is also refused. The fake records
  // the change all the same, so both cases can be examined below.
  devices.current.reset();
  devices.change_result = 1;
  EXPECT_EQ(text_of(bodies.virtual_display_move_offscreen()),
            "error: ChangeDisplaySettingsExW returned DISP_CHANGE(1) (expected DISP_CHANGE_SUCCESSFUL)");

  ASSERT_EQ(devices.changes.size(), 2u);
  EXPECT_EQ(devices.changes[0].first, std::u16string(u"\\\\.\\DISPLAY3") + u'\0');
  const auto moved = read_devmode(devices.changes[0].second);
  EXPECT_EQ(moved.size, 220);
  // The flag 0x1 from the current settings survives beside the 0x005C0020 of the placement: fields
  // the move does not touch must stay marked as valid.
  EXPECT_EQ(moved.fields, 0x005C0021u);
  EXPECT_EQ(std::make_pair(moved.x, moved.y), std::make_pair(-32000, -32000));
  EXPECT_EQ(std::vector<std::uint32_t>({moved.width, moved.height, moved.bits_per_pel, moved.frequency}),
            std::vector<std::uint32_t>({1920, 1080, 32, 60}));
  EXPECT_EQ(devices.changes[0].second[0], 'V');
  // Unreadable settings: the record holds only the placement.
  DevMode only = empty_devmode();
  place_offscreen(only);
  EXPECT_EQ(devices.changes[1].second, only);
  EXPECT_EQ(read_devmode(only).fields, 0x005C0020u);
  EXPECT_EQ(devices.changes[1].second[76], 0x00);  // x -32000 = 0xFFFF8300, little-endian
  EXPECT_EQ(devices.changes[1].second[77], 0x83);
}

TEST_F(DeviceCommands, PlugInOffscreenPausesOnlyAfterASuccessfulPlugIn) {
  devices.add_adapter(u"\\\\.\\DISPLAY3", u"Vemora Display");
  // The pause comes between the plug-in and the move.
  sleeper.on_sleep = [&] { EXPECT_EQ(devices.changes.size() + 1, devices.controls.size()); };
  // When the pause starts there must be one more control than changes: 0 changes and 1 control the
  // first time, 1 and 2 the second.
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in_offscreen(0, 0)), "null");
  EXPECT_EQ(sleeper.sleeps, 1);
  EXPECT_EQ(devices.changes.size(), 1u);
  // A failed move after the plug-in is the reply; the monitor stays plugged in.
  devices.change_result = -1;
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in_offscreen(0, 0)),
            "error: ChangeDisplaySettingsExW returned DISP_CHANGE(-1) (expected DISP_CHANGE_SUCCESSFUL)");
  // The change result is still -1, yet the reply is the plug-in's error, so the move was not
  // tried.
  devices.refusal = 183;
  EXPECT_EQ(text_of(bodies.virtual_display_plug_in_offscreen(0, 0)),
            "error: DeviceIoControl(0x0030C004) failed: WIN32_ERROR(183)");
  // Three commands ran but two pauses were made, as the refused plug-in skips its pause.
  EXPECT_EQ(sleeper.sleeps, 2);
  EXPECT_EQ(devices.open_handles, 0);
}

TEST(DisplayRecords, TheDriversDecodingRefusesWhatIsNotARecord) {
  struct Case {
    const char* what;
    std::uint32_t code;
    Bytes8 input;
    std::optional<std::uint32_t> status;
  };
  // Sizes must match exactly: a plug-in of 23 bytes is too short and gets 122, a plug-out of 5 is
  // too long and gets 87. A mode record of the right size is still refused when its count is 2.
  const Case cases[] = {
      {"plug-in", 0x0030C004, Bytes8(24, 1), {}},
      {"short plug-in", 0x0030C004, Bytes8(23, 0), 122u},
      {"oversized plug-out", 0x0030C008, Bytes8(5, 0), 87u},
      {"mode count 2", 0x0030C00C, {0, 0, 0, 0, 2, 0, 0, 0, 0, 5, 0, 0, 0xD0, 2, 0, 0, 60, 0, 0, 0}, 87u},
      {"unknown code", 0x0030C010, {}, 1u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = decode_display_request(c.code, c.input);
    // The result holds either a status or a decoded request, so no status here means the record
    // was accepted.
    auto* status = std::get_if<std::uint32_t>(&decoded);
    EXPECT_EQ(status ? std::optional<std::uint32_t>(*status) : std::nullopt, c.status);
  }
  // Encoding and decoding must agree on the layout, or the driver side would read other numbers
  // than the host sent.
  auto mode = decode_display_request(0x0030C00C, encode(UpdateModeRequest{2, 1280, 720, 75}));
  ASSERT_TRUE(std::holds_alternative<UpdateModeRequest>(mode));
  EXPECT_EQ(std::get<UpdateModeRequest>(mode).height, 720u);
}

TEST(DisplayRecords, TheDeviceStreamSplitsIntoWholeFramesHoweverItArrives) {
  const Bytes8 plug_out = device_frame(0x0030C008, Bytes8{3, 0, 0, 0});
  const Bytes8 empty = device_frame(0x0030C010, {});
  // A frame is the code, then the input's length, both 32-bit little-endian, then the input. Eight
  // bytes of header and four of input make 12.
  EXPECT_EQ(plug_out, (Bytes8{0x08, 0xC0, 0x30, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
  Bytes8 stream = plug_out;
  stream.insert(stream.end(), empty.begin(), empty.end());
  // One byte at a time: each frame comes out once it is whole, and not before.
  Bytes8 buffer;
  std::vector<std::uint32_t> codes;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    buffer.push_back(stream[i]);
    // Whole frames are removed from the buffer and the unfinished rest stays, so the same buffer
    // has to be passed in again with the next bytes.
    auto frames = take_device_frames(buffer);
    EXPECT_FALSE(frames.oversized);
    for (const auto& frame : frames.whole) {
      codes.push_back(frame.code);
      if (frame.code == 0x0030C008) EXPECT_EQ(frame.input, (Bytes8{3, 0, 0, 0}));
      // The frame has 12 bytes and must appear at index 11, neither sooner nor later.
      if (frame.code == 0x0030C008) EXPECT_EQ(i, plug_out.size() - 1);
    }
  }
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{0x0030C008, 0x0030C010}));
  EXPECT_TRUE(buffer.empty());

  // A frame that announces more than the device takes ends the stream after the frames before it.
  Bytes8 hostile = plug_out;
  // The length bytes 01 10 00 00 read as 0x1001. The header alone is enough to refuse the frame;
  // waiting for its input would let the buffer grow.
  for (std::uint8_t b : {0x04, 0xC0, 0x30, 0x00, 0x01, 0x10, 0x00, 0x00}) hostile.push_back(b);  // 4097 bytes
  auto frames = take_device_frames(hostile);
  EXPECT_EQ(frames.whole.size(), 1u);
  EXPECT_TRUE(frames.oversized);
  // An input of exactly the maximum size is still accepted, so the limit itself is allowed.
  Bytes8 largest = device_frame(0x0030C004, Bytes8(k_max_device_input, 0));
  frames = take_device_frames(largest);
  EXPECT_EQ(frames.whole.size(), 1u);
  EXPECT_FALSE(frames.oversized);
}

TEST(DisplayDriverScripts, AreTheGoldenScripts) {
  // An empty filter leaves two blanks before the closing brace. The texts are compared whole, so
  // even spacing changes count.
  EXPECT_EQ(display_pnp_probe_script(""),
            "Get-PnpDevice -ErrorAction SilentlyContinue | Where-Object { $_.HardwareID -like '*vemora_display*'  } | "
            "Select-Object -First 1 | ForEach-Object { 'yes' }");
  EXPECT_EQ(display_pnp_probe_script(k_display_loaded_filter),
            "Get-PnpDevice -ErrorAction SilentlyContinue | Where-Object { $_.HardwareID -like '*vemora_display*' -and "
            "$_.Status -eq 'OK' } | Select-Object -First 1 | ForEach-Object { 'yes' }");
  // The paths hold a blank, letters outside ASCII and an apostrophe, each of which could break a
  // script that quotes or encodes them wrongly.
  const std::string app = "C:\\Program Files\\Vemora \uBB38\uC11C\\";
  const std::string log = "C:\\Users\\O'Neil\\AppData\\Local\\Temp\\vemora_display_install_4242.log";
  EXPECT_EQ(display_install_script(app + "VemoraDisplayDriver\\package.cer", app + "VemoraDisplayDriver\\VemoraDisplay.inf",
                                   log, app + "VemoraDriver\\devcon.exe", "Root\\vemora_display"),
            golden("display_install.ps1"));
  EXPECT_EQ(display_uninstall_script(app + "VemoraDriver\\devcon.exe", "Root\\vemora_display",
                                     "C:\\Users\\O'Neil\\AppData\\Local\\Temp\\vemora_display_uninstall_4242.log"),
            golden("display_uninstall.ps1"));
  // Without a certificate the staging step follows "try {" and an empty line.
  auto bare = display_install_script(std::nullopt, "a.inf", log, "devcon.exe", "Root\\vemora_display");
  EXPECT_EQ(bare.find("Import-Certificate"), std::string::npos);
  // The apostrophe is doubled, as a single-quoted PowerShell string requires; a lone one would end
  // the string early.
  EXPECT_NE(bare.find("try {\n\n  & pnputil /add-driver 'a.inf' /install *>> 'C:\\Users\\O''Neil\\"), std::string::npos);
}

namespace {

// The folder name contains an apostrophe, so the scripts built in these tests have to quote real
// paths correctly. The number 4242 given to the driver ends up in the names of its logs.
struct PowerShellDisplay : testing::Test {
  FakeProgramFiles files{std::filesystem::path(testing::TempDir()) / "ps-display-O'Neil"};
  FakeElevatedRunner runner;
  FakeLauncher launcher;
  CommandBodies bodies;

  void SetUp() override {
    auto driver = std::make_shared<PowerShellDisplayDriver>(files, runner, launcher, 4242);
    bind_display_driver_commands(bodies, driver);
  }
  // Leaves out the certificate, which is optional; the install script then has no import step.
  void bundle() {
    files.add_file("VemoraDisplayDriver/VemoraDisplay.inf");
    files.add_file("VemoraDriver/devcon.exe");
  }
  // The private folders hold the logs of elevated runs and must be gone once a command has
  // answered, whether it succeeded or not.
  bool private_dirs_gone() const {
    for (const auto& d : files.private_dirs)
      if (std::filesystem::exists(d)) return false;
    return true;
  }
};

}  // namespace

TEST_F(PowerShellDisplay, InstallAndRemovalAnswerByTheirRuns) {
  bundle();
  struct Case {
    const char* what;
    Outcome<std::uint32_t> outcome;
    std::string log;
    std::string install, uninstall;
  };
  // Both commands get the same outcome but judge it differently. With exit code 10 the install
  // fails and quotes the log without its last line end, while the removal still answers null. If
  // the run never took place, both pass on the runner's error.
  const Case cases[] = {
      {"done", 0u, "OK\r\n",
       R"({"installed":true,"message":"VemoraDisplay driver installed. Open Windows Display Settings to confirm the virtual monitor — Phase 3 will wire it to capture."})",
       "null"},
      {"restart needed while staging", 10u, "Driver package added.\r\npnputil exit 3010\r\n",
       "error: install script exited with code 10: Driver package added.\r\npnputil exit 3010", "null"},
      {"prompt declined", Outcome<std::uint32_t>::failure("The operation was canceled by the user."), "",
       "error: The operation was canceled by the user.", "error: The operation was canceled by the user."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runner_ends(runner, c.outcome, c.log);
    EXPECT_EQ(text_of(bodies.virtual_display_install()), c.install);
    EXPECT_EQ(text_of(bodies.virtual_display_uninstall()), c.uninstall);
    EXPECT_TRUE(private_dirs_gone());
  }
  // Three rows with two runs each. Installs have even numbers and removals odd ones, and the
  // private folders are listed in the same order, so run 1 belongs to folder 1.
  ASSERT_EQ(runner.runs.size(), 6u);
  const std::string app = files.app().string();
  EXPECT_EQ(decoded_script(runner.runs[0]),
            display_install_script(std::nullopt, app + "/VemoraDisplayDriver/VemoraDisplay.inf",
                                   files.private_dirs[0] + "/vemora_display_install_4242.log", app + "/VemoraDriver/devcon.exe",
                                   "Root\\vemora_display"));
  EXPECT_EQ(decoded_script(runner.runs[1]),
            display_uninstall_script(app + "/VemoraDriver/devcon.exe", "Root\\vemora_display",
                                     files.private_dirs[1] + "/vemora_display_uninstall_4242.log"));
  // The certificate, when shipped, is imported first.
  files.add_file("VemoraDisplayDriver/package.cer");
  bodies.virtual_display_install();
  // The path is quoted here as in the script, because the test folder's apostrophe appears doubled
  // there.
  EXPECT_NE(decoded_script(runner.runs.back()).find("Import-Certificate -FilePath '" + ps_quote(app) + "/VemoraDisplayDriver/package.cer'"),
            std::string::npos);
}

TEST_F(PowerShellDisplay, AMissingBundleFailsBeforeAnyPrompt) {
  const std::string app = files.app().string();
  // With devcon.exe present, only the .inf file can be the cause; the next part turns this around.
  files.add_file("VemoraDriver/devcon.exe");
  EXPECT_EQ(text_of(bodies.virtual_display_install()),
            "error: VemoraDisplay.inf not found at " + app +
                "/VemoraDisplayDriver/VemoraDisplay.inf. Build the driver first and ensure windows-bundle.json bundles "
                "the artifacts.");
  std::filesystem::remove_all(files.app() / "VemoraDriver");
  files.add_file("VemoraDisplayDriver/VemoraDisplay.inf");
  EXPECT_EQ(text_of(bodies.virtual_display_install()),
            "error: devcon.exe not bundled at " + app + "/VemoraDriver/devcon.exe; cannot create the PnP device.");
  EXPECT_EQ(text_of(bodies.virtual_display_uninstall()),
            "error: devcon.exe not bundled at " + app + "/VemoraDriver/devcon.exe; cannot remove the PnP device.");
  // Files are checked before anything is elevated, so a user is not asked for consent to a run
  // that can't work.
  EXPECT_TRUE(runner.runs.empty());
}

TEST_F(PowerShellDisplay, ProbesAnswerYesOnlyFromTheirScript) {
  EXPECT_EQ(text_of(bodies.virtual_display_is_installed()), "false");  // PowerShell does not start
  // Blanks and line ends around the answer are ignored, but it must then be exactly yes: the
  // longer output further down counts as no.
  launcher.outputs["powershell"] = "\r\n yes \r\n";
  EXPECT_EQ(text_of(bodies.virtual_display_is_installed()), "true");
  EXPECT_EQ(text_of(bodies.virtual_display_is_loaded()), "true");
  launcher.outputs["powershell"] = "yes, but";
  EXPECT_EQ(text_of(bodies.virtual_display_is_loaded()), "false");
  // The probe that could not start is recorded too, so entry 1 is the second installed check and
  // entry 2 the first loaded check.
  ASSERT_EQ(launcher.started.size(), 4u);
  EXPECT_EQ(launcher.started[1].arguments,
            (std::vector<std::string>{"-NoProfile", "-Command", display_pnp_probe_script("")}));
  EXPECT_EQ(launcher.started[2].arguments.back(), display_pnp_probe_script(k_display_loaded_filter));
}

TEST(StandInDisplay, AStandInThatEndsAtOnceFailsTheInstall) {
  FakeProgramFiles files{std::filesystem::path(testing::TempDir()) / "stand-in-display"};
  files.add_file("vemora-vdisplayd");
  FakeAutostart autostart;
  FakeStandIns processes;
  CountingSleeper sleeper;
  // Marks the process as ended as soon as it starts, which makes the install find it gone while
  // waiting for the device.
  processes.on_start = [&](std::uint32_t pid, const std::string&) { processes.processes[pid] = false; };
  StandInDisplayDriver driver({files, autostart, processes, sleeper}, "/run/user/1000", 7);
  auto run = driver.install();
  // The install itself could be carried out, so the failure comes as an exit code with a log and
  // not as an error.
  ASSERT_TRUE(run);
  EXPECT_EQ(run.value().exit_code, 20u);
  EXPECT_EQ(run.value().log, "vemora-vdisplayd ended before its device came up; the install log is in " +
                                 files.private_dirs.back() + "/vemora_display_install_7.log");
  ASSERT_EQ(processes.starts.size(), 1u);
  EXPECT_EQ(processes.starts[0].instance_variable, "XDG_RUNTIME_DIR");
  EXPECT_EQ(processes.starts[0].instance, "/run/user/1000");
  // A failed install registers nothing.
  EXPECT_FALSE(driver.is_installed());
  EXPECT_FALSE(driver.is_loaded());
  processes.processes[99] = true;
  EXPECT_TRUE(driver.is_loaded());
  EXPECT_EQ(driver.uninstall().value().exit_code, 0u);
  EXPECT_FALSE(driver.is_installed());
  EXPECT_EQ(processes.stops, (std::vector<std::pair<std::uint32_t, bool>>{{99, false}}));
}

TEST(MonitorList, KeepsOnlyWellFormedLines) {
  const std::vector<VirtualMonitor> listed{{0, ":12", 1920, 1080, 60}, {3, ":7", 1280, 720, 75}};
  const std::string text = format_monitor_list(listed);
  EXPECT_EQ(text, "0 :12 1920 1080 60\n3 :7 1280 720 75\n");
  // The bad lines are, in order: another index with a display that already has a valid form, a
  // display without its colon, a width of 0, a stray letter, a missing field, an extra field and a
  // width beyond 32 bits.
  auto parsed = parse_monitor_list(text + "4 :1 640 480 60\n0 12 640 480 60\n0 :1 0 480 60\n0 :1x 640 480 60\n"
                                          "0 :1 640 480\n0 :1 640 480 60 9\n0 :1 99999999999 480 60\n\n");
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[1].display, ":7");
  EXPECT_EQ(parsed[1].hz, 75u);
}

TEST(PlacementList, KeepsOnlyWellFormedLinesAndOneEntryPerMovedDisplay) {
  struct Case {
    std::string text;
    std::string kept;  // the list as it is written back
  };
  // Coordinates may reach both ends of the signed 32-bit range, but 2147483648 is one too many. A
  // plus sign, a double blank or a display number of seven digits drops the line, while a missing
  // last line end is accepted and added when written back.
  const Case cases[] = {
      {":3 -32000 -32000\n:12 0 0\n", ":3 -32000 -32000\n:12 0 0\n"},
      {":3 -2147483648 2147483647", ":3 -2147483648 2147483647\n"},
      {"garbage\n\n:3 1\n:3 1 2 3\n3 1 2\n:3x 1 2\n:1234567 1 2\n:3  1 2\n:3 1 2147483648\n:3 +1 2\n", ""},
      {":4 5 6\r\n:4 5 6\n", ":4 5 6\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_placement_list(parse_placement_list(c.text)), c.kept) << c.text;

  // The old places of :3 are dropped and the new one goes to the end, so :5 now comes first.
  auto moved = with_placement(parse_placement_list(":3 1 1\n:5 2 2\n:3 7 7\n"), {":3", -32000, -32000});
  EXPECT_EQ(format_placement_list(moved), ":5 2 2\n:3 -32000 -32000\n");
}
