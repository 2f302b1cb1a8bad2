/*
 * Checks how recording sessions and a process table are turned into a list of the programs using
 * each microphone, and how two commands report that list. Sessions come from a fake whose result,
 * error or throw each test sets; process names and parents come from a fixed table in which this
 * program is pid 100. The scan filters sessions, names their programs and merges duplicates per
 * device, and the commands answer with full records or with the app ids on virtual microphones.
 */
#include <gtest/gtest.h>

#include "core/consumers/known_apps.h"
#include "core/consumers/microphone_consumer.h"
#include "tests/fakes/fake_microphone_consumers.h"

using namespace vemora;

namespace {

constexpr auto Active = MicrophoneSessionState::Active;

// The pid comes first here, the reverse of the struct's order, so that the common active session
// needs only a pid.
MicrophoneSession session(std::uint32_t pid, MicrophoneSessionState state = Active) { return {state, pid}; }

// Fills in all three fields; tests for an unreadable id, name or session list build the struct
// themselves.
MicrophoneEndpoint endpoint(std::string id, std::string name, std::vector<std::optional<MicrophoneSession>> sessions) {
  return {std::move(id), std::move(name), std::move(sessions)};
}

// Our program is 100; 101 is its web view, 102 a helper the web view started.
const std::vector<ProcessEntry> k_processes = {
    {1, 0, "init"},          {100, 1, "vemora"},        {101, 100, "QtWebEngineProcess"},
    {102, 101, "helper"},    {200, 1, "chrome.exe"},    {201, 200, "chrome.exe"},
    {300, 1, "Zoom.EXE"},    {400, 1, "audiodg.exe"},   {401, 1, "svchost.exe"},
    {500, 1, "parec"},       {600, 1, "ÄPP.exe"},       {700, 1, "old-name"},
    {700, 1, "new-name"},
};

// The expectation does not stop the test, but std::get throws if the scan answered with a failure.
std::vector<ActiveMicrophoneConsumer> consumers(FakeMicrophoneSessions& sessions) {
  FakeScanProcessTable processes(k_processes, 100);
  auto result = list_microphone_consumers(sessions, processes);
  EXPECT_TRUE(std::holds_alternative<std::vector<ActiveMicrophoneConsumer>>(result));
  return std::get<std::vector<ActiveMicrophoneConsumer>>(result);
}

}  // namespace

TEST(MicrophoneConsumers, NamesEachProgramOncePerDeviceAndLeavesOutOursAndTheSystems) {
  FakeMicrophoneSessions sessions;
  sessions.result.endpoints = {
      endpoint("{vmic}", "VEMORA Virtual Mic",
               {session(200), session(201), session(101), session(102), session(400), session(401), session(0),
                session(300, MicrophoneSessionState::Inactive), session(300, MicrophoneSessionState::Expired),
                session(300, MicrophoneSessionState::Unknown), MicrophoneSession{std::nullopt, 300},
                MicrophoneSession{Active, std::nullopt}, std::nullopt}),
      std::nullopt,
      endpoint("{headset}", "Headset", {session(200), session(300), session(500), session(600), session(999), session(700)}),
      MicrophoneEndpoint{"{dead}", "Vemora broken", std::nullopt},
  };
  // On {vmic} only chrome is left: 201 has the same executable name as 200, 101 and 102 descend
  // from pid 100, 400 and 401 are system programs, and the rest have pid 0, a state other than
  // active, or a missing part. On {headset}, 999 is not in the table and is named by its pid, and
  // 700 is listed twice, where the later name wins. {dead} has no readable session list and adds
  // nothing.
  std::vector<ActiveMicrophoneConsumer> expected = {
      {"chrome.exe", "Google Chrome", "{vmic}", "VEMORA Virtual Mic", true},
      {"chrome.exe", "Google Chrome", "{headset}", "Headset", false},
      {"zoom.exe", "Zoom", "{headset}", "Headset", false},
      {"parec", "parec", "{headset}", "Headset", false},
      {"äpp.exe", "äpp", "{headset}", "Headset", false},
      {"pid:999", "pid:999", "{headset}", "Headset", false},
      {"new-name", "new-name", "{headset}", "Headset", false},
  };
  EXPECT_EQ(consumers(sessions), expected);
}

TEST(MicrophoneConsumers, AnUnreadableDeviceIdFallsBackToItsNameAndTheNameToEmpty) {
  FakeMicrophoneSessions sessions;
  sessions.result.endpoints = {
      MicrophoneEndpoint{std::nullopt, "Vemora Virtual Microphone", std::vector<std::optional<MicrophoneSession>>{session(200)}},
      MicrophoneEndpoint{"vemora_vmic", std::nullopt, std::vector<std::optional<MicrophoneSession>>{session(300)}},
  };
  // The virtual flag follows the device name, not the id: the second device has "vemora" in its id
  // but no name, so it is false.
  std::vector<ActiveMicrophoneConsumer> expected = {
      {"chrome.exe", "Google Chrome", "Vemora Virtual Microphone", "Vemora Virtual Microphone", true},
      {"zoom.exe", "Zoom", "vemora_vmic", "", false},
  };
  EXPECT_EQ(consumers(sessions), expected);
}

TEST(MicrophoneConsumers, VirtualMicAppsAreTheVirtualDevicesProgramsOnceInFirstSeenOrder) {
  FakeMicrophoneSessions sessions;
  sessions.result.endpoints = {
      endpoint("a", "Headset", {session(500)}),
      endpoint("b", "Vemora Virtual Microphone", {session(300), session(200)}),
      endpoint("c", "vemora second", {session(200), session(500)}),
  };
  FakeScanProcessTable processes(k_processes, 100);
  // Device b gives 300 and then 200; c repeats 200 and adds only 500. The name match ignores case,
  // so "vemora second" counts as virtual. The order is that of the sessions, not the alphabet.
  EXPECT_EQ(list_vmic_consumer_apps(sessions, processes).body.json(), Json({"zoom.exe", "chrome.exe", "parec"}));

  sessions.result.endpoints = {endpoint("a", "Headset", {session(500)})};
  // No virtual device in use gives an empty array, not null or an error.
  EXPECT_EQ(list_vmic_consumer_apps(sessions, processes).body.json(), Json::array());
}

TEST(MicrophoneConsumers, TheCommandsAnswerRecordsInFieldOrderOrTheFailureText) {
  FakeMicrophoneSessions sessions;
  FakeScanProcessTable processes(k_processes, 100);
  sessions.result.endpoints = {endpoint("b", "Vemora Virtual Microphone", {session(300)})};
  // The dumped text is compared so that the order of the keys counts as well as their values.
  EXPECT_EQ(scan_active_consumers(sessions, processes).body.json().dump(),
            R"([{"appId":"zoom.exe","appName":"Zoom","deviceId":"b","deviceName":"Vemora Virtual Microphone","isVemoraVirtualMic":true}])");

  // The endpoints are still set, so this also shows that an error wins over a list.
  sessions.result.error = "Connection refused";
  EXPECT_EQ(scan_active_consumers(sessions, processes).error_message(), "Connection refused");
  EXPECT_EQ(list_vmic_consumer_apps(sessions, processes).error_message(), "Connection refused");

  // An exception from the scan does not leave the commands; it becomes an error text with a "join
  // error: " prefix.
  sessions.throws = true;
  EXPECT_EQ(scan_active_consumers(sessions, processes).error_message(), "join error: scan crashed");
  EXPECT_EQ(list_vmic_consumer_apps(sessions, processes).error_message(), "join error: scan crashed");
}

TEST(MicrophoneConsumers, ExecutableNamesAreLoweredByUnicodeAndBadBytesReplaced) {
  EXPECT_EQ(unicode_lower("Zoom.EXE"), "zoom.exe");
  // The last sigma becomes σ and not the word-final ς: letters are lowered one by one, without
  // regard to their place in the word.
  EXPECT_EQ(unicode_lower("ÄÖÜ-ΣΑΣ"), "äöü-σασ");
  // Each bad byte becomes U+FFFD, including the cut-off sequence at the end. The literals are
  // split because b is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(unicode_lower("a\xff" "b\xc3"), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  EXPECT_EQ(known_app_name("Teams.exe"), "Microsoft Teams");
}

// Linux keeps only 15 characters of a process name, hence "chromium-browse". "chromium-helper"
// keeps its own name, so a shared beginning is not enough for a match.
TEST(MicrophoneConsumers, MeetingProgramsOnLinuxGetTheirDisplayNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"chrome", "Google Chrome"},      {"chromium", "Chromium"},           {"firefox-esr", "Mozilla Firefox"},
      {"firefox", "Mozilla Firefox"},   {"zoom", "Zoom"},                   {"slack", "Slack"},
      {"teams-for-linux", "Microsoft Teams"}, {"teams", "Microsoft Teams"}, {"Discord", "Discord"},
      {"chromium-browse", "Chromium"},  {"chromium-helper", "chromium-helper"},
  };
  std::vector<ProcessEntry> processes = {{100, 1, "vemora"}};
  FakeMicrophoneSessions sessions;
  // The session list starts empty but present, because the loop below dereferences it.
  sessions.result.endpoints = {endpoint("mic", "Headset", {})};
  // Each case gets its own pid from 1000 up, on one device, so the result keeps the order of the
  // cases and can be compared by index.
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    processes.push_back({1000 + i, 1, cases[i].first});
    sessions.result.endpoints[0]->sessions->push_back(session(1000 + i));
  }
  FakeScanProcessTable table(processes, 100);
  auto listed = std::get<std::vector<ActiveMicrophoneConsumer>>(list_microphone_consumers(sessions, table));
  // Both teams programs and both firefox programs must be listed: duplicates are judged by
  // executable name, not by display name.
  ASSERT_EQ(listed.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(listed[i].app_name, cases[i].second) << cases[i].first;
}
