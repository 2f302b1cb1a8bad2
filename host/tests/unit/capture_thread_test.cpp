/*
 * Runs the capture thread's main function against scripted audio sessions and checks its retries,
 * its log lines, the chunks it sends and the dumps it writes. Each scripted attempt says which
 * step fails, which packets arrive and how long it lasts; when the script runs out, the fake
 * clears the running flag and the thread ends. Most tests run it on the calling thread with a fake
 * clock, so back-off pauses are recorded and a run has finished when `run` returns. An attempt
 * goes through connect, choice of device, activate, category and start, then reads packets into a
 * FIFO that is cut into 960-frame chunks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>

#include "core/audio/capture_errors.h"
#include "core/audio/capture_thread.h"
#include "core/text/base64.h"
#include "tests/fakes/fake_audio_world.h"
#include "tests/fakes/fake_capture_sessions.h"
#include "tests/fakes/fake_wav_files.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;
using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

namespace {

// The usual recoverable error here: it leads to a reset and another attempt, not to the end of the
// capture.
const CaptureError k_invalidated{k_audclnt_e_device_invalidated, "device gone"};

// Stereo float frames, left then right.
std::vector<std::uint8_t> frames(std::size_t n, float left, float right) {
  // A frame is two 4-byte floats, so 960 frames take 7680 bytes.
  std::vector<std::uint8_t> b(n * 8);
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(&b[i * 8], &left, 4);
    std::memcpy(&b[i * 8 + 4], &right, 4);
  }
  return b;
}

FakeEnvironment dump_variable(const std::string& value) {
  return FakeEnvironment(std::map<std::string, std::string>{{"VEMORA_MIC_WAV_DUMP", value}});
}

// Takes a byte count that is a multiple of 4: a mono chunk of 3840 bytes gives 960 samples.
std::vector<float> floats(const std::vector<std::uint8_t>& b) {
  std::vector<float> f(b.size() / 4);
  std::memcpy(f.data(), b.data(), b.size());
  return f;
}

// One capture thread run on the calling thread against scripted attempts.
struct CaptureRun : testing::Test {
  // Left false by a run whose script ran out, so a test that runs more than once sets it to true
  // before each further run.
  std::atomic<bool> running{true};
  FakeCaptureClock clock;
  RecordingEvents events;
  RecordingLog log;
  FakeProcessTable processes{4242};
  FakeEnvironment environment;
  FakeDownloadsFolder downloads{"/dl"};
  FakeWavFiles files;
  std::unique_ptr<FakeCaptureSessions> sessions;

  // Sessions are made anew for each run, while events, log lines, pauses and files pile up over
  // the runs of a test.
  void run(std::vector<FakeAttempt> attempts, CaptureRequest request = {"mic", "mic", std::nullopt}) {
    sessions = std::make_unique<FakeCaptureSessions>(clock, running, std::move(attempts));
    CaptureServices services{*sessions, processes, events, log, clock, environment, downloads, files};
    capture_thread_main(services, request, running);
  }

  // Also checks that nothing but chunks was sent: an end event among them fails the name check.
  std::vector<std::vector<std::uint8_t>> payloads(const std::string& source, unsigned channels) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e : events.events()) {
      EXPECT_EQ(e.name, "audio-chunk");
      EXPECT_EQ(e.payload["sample_rate"], 48000);
      EXPECT_EQ(e.payload["channels"], channels);
      EXPECT_EQ(e.payload["source"], source);
      out.push_back(*base64_decode(e.payload["samples_b64"].get<std::string>()));
    }
    return out;
  }
};

std::string reset_line(const std::string& key) {
  return "[WASAPI] capture reset (" + key + "): Error { code: HRESULT(0x88890004), message: \"device gone\" } "
         "\u2014 re-initializing";
}

TEST_F(CaptureRun, ThirteenQuickResetsBackOffThenGiveUp) {
  // Twenty attempts are scripted though thirteen are used, so it is the limit that ends the run
  // and not an empty script.
  run(std::vector<FakeAttempt>(20, FakeAttempt{.connect_error = k_invalidated}));
  // The pause doubles from 50 ms to 800 ms and is then held at 1000 ms. Thirteen resets give
  // twelve pauses, because the last one gives up and does not wait.
  EXPECT_EQ(clock.pauses(),
            (std::vector<Ms>{50ms, 100ms, 200ms, 400ms, 800ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms}));
  std::vector<std::string> expected(13, reset_line("mic"));
  expected.push_back("[WASAPI] giving up (mic) after 13 recoverable resets");
  EXPECT_EQ(log.lines(), expected);
  // An attempt that fails to connect makes no further call, so thirteen calls mean thirteen
  // attempts.
  EXPECT_EQ(sessions->calls().size(), 13u);
  ASSERT_EQ(events.events().size(), 1u);  // no chunk, only the end
  EXPECT_EQ(events.events()[0].name, "audio-capture-ended");
}

// The page learns of a capture that ends by itself, under the capture key, after every chunk it
// sent; a capture that its flag stopped says nothing, also when the stop cut a failing attempt short.
TEST_F(CaptureRun, OnlyACaptureThatEndsOnItsOwnSaysSoToThePage) {
  // Twelve of these stay one below the limit, so in the last case the stop comes before the
  // capture would give up.
  const FakeAttempt quick_reset{.connect_error = k_invalidated};
  const FakeAttempt one_chunk{.packets = {{frames(960, 0.1f, 0.1f), std::nullopt}}};
  struct Case {
    const char* name;
    std::vector<FakeAttempt> script;  // the flag is cleared when it runs out
    std::optional<Json> ended;
  } cases[] = {
      {"gave up", std::vector<FakeAttempt>(13, quick_reset), Json{{"source", "desk"}, {"reason", "gave-up"}}},
      {"fatal while streaming",
       {FakeAttempt{.packets = {{frames(960, 0.1f, 0.1f), std::nullopt}, {{}, CaptureError{0x80004005, "x"}}}}},
       Json{{"source", "desk"}, {"reason", "fatal"}}},
      {"fatal after a reset", {quick_reset, FakeAttempt{.activate_error = CaptureError{std::nullopt, "no client"}}},
       Json{{"source", "desk"}, {"reason", "fatal"}}},
      {"stopped while streaming", {one_chunk}, std::nullopt},
      {"stopped after twelve resets", std::vector<FakeAttempt>(12, quick_reset), std::nullopt},
  };
  for (const auto& c : cases) {
    // Events are kept from run to run; without this the names of the previous case would be
    // counted too.
    events.clear();
    running = true;
    run(c.script, {"mic", "desk", std::nullopt});
    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    const std::size_t chunks = std::count(names.begin(), names.end(), "audio-chunk");
    // No chunk at all also passes, 0 being equal to 0, as after twelve resets that never streamed.
    if (!c.ended) {
      EXPECT_EQ(chunks, names.size()) << c.name;
      continue;
    }
    ASSERT_FALSE(names.empty()) << c.name;
    // All names but one are chunks and the last is the end event, so there is exactly one end and
    // no chunk follows it.
    EXPECT_EQ(chunks, names.size() - 1) << c.name;
    EXPECT_EQ(events.events().back().name, "audio-capture-ended") << c.name;
    EXPECT_EQ(events.events().back().payload, *c.ended) << c.name;
  }
}

TEST_F(CaptureRun, ALongAttemptStartsTheBackOffAgain) {
  FakeAttempt quick{.connect_error = k_invalidated};
  // Connects and streams for two seconds of fake time before its packet read fails.
  FakeAttempt long_one{.packets = {{{}, k_invalidated}}, .lasts = 2000ms};
  run({quick, quick, quick, long_one, quick, quick});
  // The long attempt's own reset already pauses for 50 ms again, not for 400 ms, and the two quick
  // ones after it go on with 100 and 200 ms.
  EXPECT_EQ(clock.pauses(), (std::vector<Ms>{50ms, 100ms, 200ms, 50ms, 100ms, 200ms}));
  EXPECT_EQ(log.lines().size(), 6u);
}

TEST_F(CaptureRun, ALongAttemptStartsTheCountAgain) {
  FakeAttempt quick{.connect_error = k_invalidated};
  FakeAttempt long_one{.packets = {{{}, k_invalidated}}, .lasts = 5000ms};
  // Twelve resets, one short of giving up, so a count that went on would end the run at the long
  // attempt.
  std::vector<FakeAttempt> script(12, quick);
  script.push_back(long_one);
  script.insert(script.end(), 20, quick);
  run(script);
  auto lines = log.lines();
  // Twelve resets, then the long attempt's reset, which counts as 1, then twelve more that bring
  // the count to 13, then the line that gives up.
  ASSERT_EQ(lines.size(), 12u + 1u + 12u + 1u);  // the count restarts at 1 after the long attempt
  EXPECT_EQ(lines.back(), "[WASAPI] giving up (mic) after 13 recoverable resets");
}

TEST_F(CaptureRun, OnlyTheSevenEngineResetCodesAreRecoverable) {
  struct Case {
    std::optional<std::uint32_t> hresult;
    bool recoverable;
  } cases[] = {{0x88890001, true},  {0x88890004, true},  {0x88890008, true},  {0x8889000A, true},
               {0x88890017, true},  {0x88890018, true},  {0x88890026, true},  {0x88890002, false},
               {0x80070490, false}, {0x80004005, false}, {std::nullopt, false}};
  // An error with no HRESULT is not recoverable; it shows as 0 if the check fails.
  for (const auto& c : cases) EXPECT_EQ(is_recoverable({c.hresult, "x"}), c.recoverable) << c.hresult.value_or(0);
}

TEST_F(CaptureRun, AFatalErrorEndsTheThreadAtOnce) {
  // The second attempt would succeed; that it is not reached shows that a fatal error is not
  // retried.
  run({FakeAttempt{.start_error = CaptureError{0x80070005, "Access is denied."}}, FakeAttempt{}});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[WASAPI] fatal capture error (mic): Error { code: "
                                                  "HRESULT(0x80070005), message: \"Access is denied.\" }"});
  EXPECT_TRUE(clock.pauses().empty());
  // There is one connect and no stop, since the stream had not started.
  EXPECT_EQ(sessions->calls(), (std::vector<std::string>{"connect", "default", "activate default-mic", "category", "start"}));
}

TEST_F(CaptureRun, AnErrorWithoutHresultIsFatalAndShownAsItsText) {
  run({FakeAttempt{.default_error = CaptureError{std::nullopt, "no default source"}}});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[WASAPI] fatal capture error (mic): no default source"});
}

TEST_F(CaptureRun, AGoneDeviceFallsBackToTheDefaultInput) {
  // The attempt lists no endpoint under this id, so opening it fails with "Element not found." The
  // fallback happens within the same attempt: there is one connect and no reset.
  run({FakeAttempt{}}, {"mic", "mic", "stale-id"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[WASAPI] mic device id gone (Error { code: HRESULT(0x80070490), "
                                                  "message: \"Element not found.\" }) \u2014 falling back to default input"});
  EXPECT_EQ(sessions->calls(),
            (std::vector<std::string>{"connect", "open stale-id", "default", "activate default-mic", "category", "start",
                                      "stop"}));
}

TEST_F(CaptureRun, AnOutputDeviceIsRecordedAsLoopbackAndAFailedCategoryOnlyLogs) {
  // The endpoint's activation name differs from its id, so the calls show that the monitor is
  // activated for an output device.
  FakeAttempt a{.endpoints = {{"speakers", {"speakers", EndpointDirection::Render, "speakers.monitor"}}},
                .category_error = CaptureError{std::nullopt, "not supported"}};
  run({a}, {"mic", "mic", "speakers"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[WASAPI] set_properties(Communications) failed: not supported "
                                                  "\u2014 continuing without OS-level enhancements"});
  // The start follows the failed category call, so that failure did not end the attempt.
  auto calls = sessions->calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
            (std::vector<std::string>{"connect", "open speakers", "activate speakers.monitor", "category",
                                      "start loopback"}));
}

TEST_F(CaptureRun, ComputerSoundExcludesOurProcessTreeAndSendsStereoChunksInOrder) {
  // Packets of odd sizes: the FIFO cuts them into whole 960-frame chunks and keeps the rest.
  std::vector<std::uint8_t> all;
  FakeAttempt a;
  // Together 3920 frames: four chunks of 960 make 3840, and the last 80 frames stay in the FIFO
  // and are not sent.
  for (std::size_t n : {100, 700, 300, 960, 1, 1859}) {
    std::vector<std::uint8_t> p(n * 8);
    // Each byte is the low 8 bits of its position in the whole stream, so a frame lost or repeated
    // where packets join shifts the pattern and the comparison fails.
    for (auto& byte : p) byte = static_cast<std::uint8_t>(all.size() + (&byte - p.data()));
    all.insert(all.end(), p.begin(), p.end());
    a.packets.push_back({p, std::nullopt});
  }
  // Process 4242 comes from the fake process table, and it must be the one left out of the
  // recording.
  run({a}, {"loopback", "loopback", std::nullopt});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[WASAPI] Process loopback excluding pid=4242 (vemora=4242)"});
  auto calls = sessions->calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"connect", "process loopback 4242", "start loopback"}));
  auto chunks = payloads("loopback", 2);
  ASSERT_EQ(chunks.size(), 4u);  // 3920 frames
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // 960 frames of 8 bytes: computer sound keeps both channels.
    ASSERT_EQ(chunks[i].size(), 7680u);
    EXPECT_TRUE(std::equal(chunks[i].begin(), chunks[i].end(), all.begin() + i * 7680)) << "chunk " << i;
  }
}

TEST_F(CaptureRun, MicrophoneChunksAreFoldedToMonoUnderItsSourceKey) {
  // The fold is the mean of both channels: (0.2 + 0.0) / 2 = 0.1 and (-0.1 - 0.3) / 2 = -0.2.
  FakeAttempt a{.packets = {{frames(960, 0.2f, 0.0f), std::nullopt}, {frames(960, -0.1f, -0.3f), std::nullopt}}};
  run({a}, {"mic", "desk", std::nullopt});
  auto chunks = payloads("desk", 1);
  ASSERT_EQ(chunks.size(), 2u);
  // 960 mono samples of 4 bytes, half of what came in.
  ASSERT_EQ(chunks[0].size(), 3840u);
  // Level control holds the gain at 1 during its warm-up, so the fold shows through.
  for (float s : floats(chunks[0])) ASSERT_FLOAT_EQ(s, 0.1f);
  for (float s : floats(chunks[1])) ASSERT_FLOAT_EQ(s, -0.2f);
}

TEST_F(CaptureRun, MicrophoneDumpsOnlyWhenTheVariableIsExactlyOne) {
  // Values that other programs might read as "on", and a variable that is set but empty.
  for (std::string value : {"true", "yes", "01", ""}) {
    environment = dump_variable(value);
    running = true;
    run({FakeAttempt{.packets = {{frames(960, 0.5f, 0.5f), std::nullopt}}}});
    EXPECT_TRUE(files.paths().empty()) << value;
  }
  environment = dump_variable("1");
  running = true;
  // The variable is on here, so it is the loopback mode alone that keeps the dump from being
  // written.
  run({FakeAttempt{.packets = {{frames(960, 0.5f, 0.5f), std::nullopt}}}}, {"loopback", "loopback", std::nullopt});
  EXPECT_TRUE(files.paths().empty()) << "computer sound";

  running = true;
  // Fixes the number in the file names, which is the clock's time in seconds.
  clock.unix_seconds_ = 1234;
  run({FakeAttempt{.packets = {{frames(960, 0.5f, 0.5f), std::nullopt}}}});
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"/dl/vemora-cap-1234-original.wav", "/dl/vemora-cap-1234-processed.wav"}));
  for (const auto& p : files.paths()) {
    // A 44-byte WAV header and 960 mono samples of 2 bytes each. The chunks on the wire are
    // floats, but the dump is 16-bit.
    EXPECT_EQ(files.at(p).bytes.size(), 44u + 1920u) << p;
    EXPECT_FALSE(files.at(p).open) << "closed when the attempt ends";
  }
}

TEST_F(CaptureRun, AMissingDownloadsFolderMeansNoDumps) {
  environment = dump_variable("1");
  downloads = FakeDownloadsFolder(std::nullopt);
  run({FakeAttempt{.packets = {{frames(960, 0.5f, 0.5f), std::nullopt}}}});
  EXPECT_TRUE(files.paths().empty());
  // The chunk is sent all the same: a dump that cannot be placed does not disturb the capture.
  EXPECT_EQ(events.events().size(), 1u);
}

TEST_F(CaptureRun, EachResetStartsWithAnEmptyFifo) {
  // Carried over the reset, these frames and the next 500 would make 1000, enough for a 960-frame
  // chunk, so an event would show a FIFO that was not emptied.
  FakeAttempt first{.packets = {{frames(500, 0.1f, 0.1f), std::nullopt}, {{}, k_invalidated}}};
  FakeAttempt second{.packets = {{frames(500, 0.1f, 0.1f), std::nullopt}}};
  run({first, second});
  EXPECT_TRUE(events.events().empty());  // 500 + 500 frames never make one chunk
}

TEST(CaptureThread, ClearingTheFlagWhileWaitingStopsTheStreamAndEndsTheThread) {
  std::atomic<bool> running{true};
  FakeCaptureClock clock;
  RecordingEvents events;
  RecordingLog log;
  FakeProcessTable processes{1};
  FakeEnvironment environment;
  FakeDownloadsFolder downloads{"/dl"};
  FakeWavFiles files;
  // An idle stream delivers no packet, so only the thread's own look at the flag between waits can
  // end it.
  FakeCaptureSessions sessions(clock, running, {FakeAttempt{.idles = true}});
  CaptureServices services{sessions, processes, events, log, clock, environment, downloads, files};

  // Runs on another thread because the call blocks until the flag is cleared.
  auto done = std::async(std::launch::async, [&] { capture_thread_main(services, {"mic", "mic", std::nullopt}, running); });
  // A second wait shows that the thread goes back to waiting after a wait that brought nothing, so
  // the flag is cleared in the middle of streaming and not during set-up.
  for (int i = 0; i < 500 && sessions.waits() < 2; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_GE(sessions.waits(), 2);
  running = false;
  ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  // The longest single wait bounds how long a stop can go unnoticed.
  EXPECT_LE(sessions.longest_wait(), 100ms);
  EXPECT_EQ(sessions.calls().back(), "stop");
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
