/*
 * Runs a throwaway PulseAudio daemon around each test of a derived fixture. SetUp points the
 * process environment at a new temporary folder first, because the daemon and its clients find
 * each other through it. TearDown stops the daemon while that folder still exists and then deletes
 * it.
 */
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace vemora {

// A private PulseAudio for one test: its own runtime folder, a null sink "vemora_test_sink" and
// a remap source "vemora_test_mic" of its monitor (the default source).
class PulseTestServer : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vemora-pulse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/pulse");
    std::filesystem::create_directories(dir_ + "/home");
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (dir_ + "/pulse").c_str(), 1);
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    // An inherited PULSE_SERVER would take clients to another server in spite of the runtime path.
    unsetenv("PULSE_SERVER");
    // The -n option skips the default script, so only these modules load. The sink comes first
    // because the microphone's master is its monitor.
    ASSERT_EQ(sh("pulseaudio -D --exit-idle-time=-1 -n --load=module-native-protocol-unix "
                 "--load='module-null-sink sink_name=vemora_test_sink sink_properties=device.description=TestSink' "
                 "--load='module-remap-source source_name=vemora_test_mic master=vemora_test_sink.monitor "
                 "source_properties=device.description=TestMic' --log-target=file:" +
                 dir_ + "/pulse.log"),
              0);
    ASSERT_EQ(sh("pactl set-default-source vemora_test_mic && pactl set-default-sink vemora_test_sink"), 0);
  }
  void TearDown() override {
    sh("pulseaudio --kill");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace vemora
