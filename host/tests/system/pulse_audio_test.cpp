/*
 * Exercises device listing, endpoint lookup and recording against the private PulseAudio that the
 * base fixture runs for each test. A tone file is played into the null sink, either by a child of
 * this process or by a player outside its process tree. The test microphone is a remap of that
 * sink's monitor, so the same player can feed both the microphone and the computer-sound tests.
 * Where a level matters, the stream is first recorded for a settling time whose result is dropped,
 * and the next RMS is compared with the tone's.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "core/audio/capture_errors.h"
#include "linux/proc_process_table.h"
#include "linux/pulse_capture_sessions.h"
#include "linux/pulse_device_directory.h"
#include "tests/system/pulse_test_server.h"

extern char** environ;

using namespace vemora;
using namespace std::chrono_literals;

namespace {

class PulseAudio : public PulseTestServer {
 protected:
  void SetUp() override {
    PulseTestServer::SetUp();
    tone_ = dir() + "/tone.raw";
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354, the level the tests below
    // expect. The file is raw and carries no header, so rate, channels and sample format must stay
    // the same as in pacat().
    ASSERT_EQ(sh("sox -n -t raw -r 48000 -c 2 -e floating-point -b 32 -L " + tone_ + " synth 60 sine 440 vol 0.5"), 0);
  }
  void TearDown() override {
    for (pid_t pid : players_) {
      // SIGTERM alone would leave a zombie, so each child is also waited for.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    // The stranger's pid is known only from this file, which is absent when the test started no
    // such player. The check for a positive pid matters because kill() with 0 would signal our own
    // process group. It cannot be waited for, as it is not our child.
    if (std::ifstream f(dir() + "/foreign.pid"); f) {
      pid_t pid = 0;
      f >> pid;
      if (pid > 0) kill(pid, SIGTERM);
    }
    // Comes last because the base removes the folder that holds foreign.pid.
    PulseTestServer::TearDown();
  }

  std::string pacat() const {
    return "pacat --latency-msec=20 --format=float32le --rate=48000 --channels=2 -d vemora_test_sink " + tone_;
  }
  // A player that is our own child, inside our process tree.
  void play_as_child() {
    pid_t pid = 0;
    // With exec the shell becomes pacat, so the pid kept in players_ is the player's own and
    // SIGTERM in TearDown reaches it.
    std::string cmd = "exec " + pacat();
    const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    players_.push_back(pid);
  }
  // A player that another process tree owns: the shell that starts it ends at once.
  void play_as_stranger() { ASSERT_EQ(sh("(" + pacat() + " & echo $! > " + dir() + "/foreign.pid)"), 0); }

  // RMS of what the stream delivers over `span`, after a settling time.
  static double record_rms(CaptureStream& stream, std::chrono::milliseconds span) {
    std::vector<std::uint8_t> bytes;
    auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until)
      if (stream.wait_for_audio(100ms)) {
      // An empty result means no error. The same vector goes into each call, so the measurement
      // counts on packets being appended to it.
      EXPECT_FALSE(stream.take_packet(bytes));
    }
    std::size_t n = bytes.size() / 4;
    // No samples would mean a division by zero below; -1 is a value that no real RMS can have.
    if (n == 0) return -1;
    double sum = 0;
    // Both channels go into one mean, as the samples are interleaved 4-byte floats. The byte
    // buffer promises no float alignment, hence the memcpy.
    for (std::size_t i = 0; i < n; ++i) {
      float f;
      std::memcpy(&f, &bytes[i * 4], 4);
      sum += double(f) * f;
    }
    return std::sqrt(sum / n);
  }

  std::atomic<bool> running{true};
  ProcProcessTable processes;
  // Built from processes, so it has to be declared after it.
  PulseCaptureSessions sessions{processes};
  std::string tone_;
  std::vector<pid_t> players_;
};

TEST_F(PulseAudio, ListsSourcesButNoMonitorsAsCapturesAndSinksAsRenders) {
  // With a second sink the server has three sources: the microphone and two monitors. Only the
  // microphone may be listed as a capture.
  ASSERT_EQ(sh("pactl load-module module-null-sink sink_name=second sink_properties=device.description=Second"), 0);
  auto listing = PulseDeviceDirectory().list();
  ASSERT_TRUE(listing) << listing.error();
  ASSERT_EQ(listing.value().captures.size(), 1u);
  EXPECT_EQ(listing.value().captures[0].id, "vemora_test_mic");
  EXPECT_EQ(listing.value().captures[0].name, "TestMic");
  EXPECT_EQ(listing.value().default_capture_id, "vemora_test_mic");
  ASSERT_EQ(listing.value().renders.size(), 2u);
  EXPECT_EQ(listing.value().renders[1].name, "Second");
}

TEST_F(PulseAudio, NoServerIsAnErrorOfTheDirectoryAndARecoverableOneForCaptures) {
  sh("pulseaudio --kill");
  // The daemon may take a moment to go away. This polls for up to 50 x 100 ms until pactl no
  // longer reaches it.
  for (int i = 0; i < 50 && sh("pactl info") == 0; ++i) std::this_thread::sleep_for(100ms);
  auto listing = PulseDeviceDirectory().list();
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error(), "connect to PulseAudio: Connection refused");
  auto session = sessions.connect(running);
  ASSERT_FALSE(session);
  EXPECT_TRUE(is_recoverable(session.error())) << describe(session.error());
}

TEST_F(PulseAudio, EndpointsAreSourcesOrSinksThroughTheirMonitor) {
  auto session = sessions.connect(running);
  ASSERT_TRUE(session) << session.error().text;
  auto mic = session.value()->open_endpoint("vemora_test_mic");
  ASSERT_TRUE(mic);
  EXPECT_EQ(mic.value().direction, EndpointDirection::Capture);
  auto sink = session.value()->open_endpoint("vemora_test_sink");
  ASSERT_TRUE(sink);
  EXPECT_EQ(sink.value().direction, EndpointDirection::Render);
  // PulseAudio records a sink through its monitor source, so the handle to open differs from the
  // id that was asked for.
  EXPECT_EQ(sink.value().handle, "vemora_test_sink.monitor");
  auto gone = session.value()->open_endpoint("no-such-device");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text, "no PulseAudio source or sink named 'no-such-device'");
  auto fallback = session.value()->default_capture_endpoint();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback.value().handle, "vemora_test_mic");
}

TEST_F(PulseAudio, AMicrophoneRecordsItsSourceAndASourceThatVanishesInvalidatesTheDevice) {
  play_as_stranger();
  auto session = sessions.connect(running);
  ASSERT_TRUE(session);
  auto stream = session.value()->activate(session.value()->open_endpoint("vemora_test_mic").value());
  ASSERT_TRUE(stream);
  ASSERT_FALSE(stream.value()->set_communications_category());
  ASSERT_FALSE(stream.value()->start(false));
  record_rms(*stream.value(), 1500ms);  // the null sink settles on the low latency
  EXPECT_NEAR(record_rms(*stream.value(), 500ms), 0.354, 0.05);

  // Removes the microphone from the server while the stream is still recording from it.
  ASSERT_EQ(sh("pactl unload-module module-remap-source"), 0);
  std::optional<CaptureError> error;
  std::vector<std::uint8_t> bytes;
  // Audio already queued may still be delivered without an error, so packets are taken until one
  // reports the loss, for at most 50 waits.
  for (int i = 0; i < 50 && !error; ++i)
    if (stream.value()->wait_for_audio(100ms)) error = stream.value()->take_packet(bytes);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->hresult, k_audclnt_e_device_invalidated) << describe(*error);
}

TEST_F(PulseAudio, ComputerSoundLeavesOutOurProcessTreeAndKeepsOthers) {
  play_as_child();
  auto session = sessions.connect(running);
  ASSERT_TRUE(session);
  auto stream = session.value()->activate_process_loopback(processes.current_pid());
  ASSERT_TRUE(stream);
  ASSERT_FALSE(stream.value()->start(true));
  record_rms(*stream.value(), 500ms);
  // The player runs as our child and is audible on the sink, so near silence here shows that our
  // process tree was left out.
  EXPECT_LT(record_rms(*stream.value(), 1000ms), 0.001) << "our own player was captured";

  play_as_stranger();  // starts after the capture: found through the sink-input events
  record_rms(*stream.value(), 500ms);
  EXPECT_NEAR(record_rms(*stream.value(), 1000ms), 0.354, 0.05);
}

TEST_F(PulseAudio, ComputerSoundIsAStreamOnTheClockEvenWhenNothingPlays) {
  auto session = sessions.connect(running);
  ASSERT_TRUE(session);
  auto stream = session.value()->activate_process_loopback(processes.current_pid());
  ASSERT_FALSE(stream.value()->start(true));
  std::vector<std::uint8_t> bytes;
  // 7680 * 5 is 38400 bytes, or 4800 frames of 8 bytes. With no player running, they can only come
  // if the stream keeps delivering by itself.
  for (int i = 0; i < 50 && bytes.size() < 7680 * 5; ++i)
    if (stream.value()->wait_for_audio(100ms)) {
      ASSERT_FALSE(stream.value()->take_packet(bytes));
    }
  EXPECT_GE(bytes.size(), 7680u * 5);
  // A frame is two 4-byte floats, so a remainder would mean that a frame was cut in half.
  EXPECT_EQ(bytes.size() % 8, 0u);
}

}  // namespace
