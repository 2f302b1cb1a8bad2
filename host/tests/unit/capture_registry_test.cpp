/*
 * Runs the capture registry with real threads whose bodies only write to a timeline, and checks
 * which captures are recorded, replaced, stopped and joined. A launch passes a numbered body to
 * the registry, the body notes its start, spins until its flag is cleared and notes its end. Test
 * and capture threads share the timeline, so it is reached through a mutex. Tests that stop a
 * capture and then read the timeline at once rely on the stop having joined the thread.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "core/audio/capture_registry.h"
#include "core/runtime/task_runtime.h"
#include "tests/fakes/fake_thread_spawner.h"

using namespace vemora;
using namespace std::chrono_literals;

namespace {

// Capture bodies that note when they start and end and run until their flag is cleared.
struct Registry : testing::Test {
  AudioCaptureState state;
  FakeThreadSpawner threads;
  std::mutex mutex;
  std::vector<std::string> timeline;
  int next = 0;

  void note(std::string what) {
    std::lock_guard lock(mutex);
    timeline.push_back(std::move(what));
  }
  // Returns a copy, so the caller can search it while capture threads still add notes.
  std::vector<std::string> notes() {
    std::lock_guard lock(mutex);
    return timeline;
  }

  CaptureBody body(bool ends_by_itself = false) {
    // The number is taken when the body is made, on the launching thread, so #1 is the earlier
    // launch even if its thread gets to run later.
    int n = ++next;
    return [this, n, ends_by_itself](const CaptureRequest& r, const std::atomic<bool>& running) {
      note("start " + r.mode + " " + r.key + " " + r.device_id.value_or("-") + " #" + std::to_string(n));
      while (running.load() && !ends_by_itself) std::this_thread::sleep_for(1ms);
      note("end #" + std::to_string(n));
    };
  }
  std::optional<std::string> launch(const std::string& mode, std::optional<std::string> source = std::nullopt,
                                    bool ends_by_itself = false) {
    return launch_capture(state, threads, body(ends_by_itself), mode, std::nullopt, source);
  }
  std::vector<std::string> keys() {
    std::vector<std::string> k;
    for (const auto& [key, h] : state.captures) k.push_back(key);
    return k;
  }
};

TEST_F(Registry, TheKeyIsTheSourceElseTheModeAndNamesTheThread) {
  ASSERT_FALSE(launch("loopback"));
  ASSERT_FALSE(launch("mic", "x"));
  EXPECT_EQ(threads.names(), (std::vector<std::string>{"wasapi-capture-loopback", "wasapi-capture-x"}));
  EXPECT_EQ(keys(), (std::vector<std::string>{"loopback", "x"}));
  // Joins both threads, so both start notes are present below; their order is up to the scheduler,
  // hence the searches.
  stop_captures(state, std::nullopt);
  auto n = notes();
  EXPECT_NE(std::find(n.begin(), n.end(), "start loopback loopback - #1"), n.end());
  EXPECT_NE(std::find(n.begin(), n.end(), "start mic x - #2"), n.end());
}

TEST_F(Registry, ASecondStartStopsAndJoinsTheFirstBeforeTheNewThread) {
  ASSERT_FALSE(launch("mic"));
  while (notes().empty()) std::this_thread::sleep_for(1ms);
  // A device id of "usb" marks the second capture in the timeline, while the key stays "mic"
  // because no source is given.
  ASSERT_FALSE(launch_capture(state, threads, body(), "mic", std::string("usb"), std::nullopt));
  EXPECT_EQ(keys(), std::vector<std::string>{"mic"});
  remove_capture(state, "mic");
  EXPECT_EQ(notes(), (std::vector<std::string>{"start mic mic - #1", "end #1", "start mic mic usb #2", "end #2"}));
  EXPECT_TRUE(state.captures.empty());
}

TEST_F(Registry, OfTwoStartsThatRaceForAKeyTheLaterRecordStopsTheOther) {
  // The second start runs to its end while the first is between starting its thread and
  // recording it.
  threads.before_return = [this] {
    // The inner launch makes body #2 and records it before the outer one records #1, so #1 is the
    // later record and #2 must be stopped.
    std::thread([this] { ASSERT_FALSE(launch("mic")); }).join();
  };
  ASSERT_FALSE(launch("mic"));
  EXPECT_EQ(keys(), std::vector<std::string>{"mic"});
  // Three notes are due: two starts and the end of #2. The poll gives the replaced thread up to
  // about two seconds to notice its cleared flag.
  for (int i = 0; i < 2000 && notes().size() < 3; ++i) std::this_thread::sleep_for(1ms);
  auto n = notes();
  EXPECT_NE(std::find(n.begin(), n.end(), "end #2"), n.end()) << "the replaced capture still runs";
  EXPECT_EQ(std::find(n.begin(), n.end(), "end #1"), n.end());
  stop_captures(state, std::nullopt);
}

TEST_F(Registry, StopsOneKeyOrEveryCapture) {
  ASSERT_FALSE(launch("mic"));
  ASSERT_FALSE(launch("loopback"));
  ASSERT_FALSE(launch("mic", "second"));
  // A key that is not recorded stops nothing.
  stop_captures(state, std::string("unknown"));
  EXPECT_EQ(keys().size(), 3u);
  stop_captures(state, std::string("loopback"));
  EXPECT_EQ(keys(), (std::vector<std::string>{"mic", "second"}));
  stop_captures(state, std::nullopt);
  EXPECT_TRUE(state.captures.empty());
  auto n = notes();
  EXPECT_EQ(std::count_if(n.begin(), n.end(), [](const std::string& s) { return s.rfind("end", 0) == 0; }), 3);
  stop_captures(state, std::nullopt);  // an empty registry is fine
}

TEST_F(Registry, AThreadThatEndedByItselfStaysUntilStopped) {
  ASSERT_FALSE(launch("mic", std::nullopt, true));
  while (notes().size() < 2) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(keys(), std::vector<std::string>{"mic"});
  // The body returned without its flag being cleared, so neither the flag nor the entry tells that
  // the thread is over; only a stop removes it.
  EXPECT_TRUE(state.captures.at("mic").running->load());
  stop_captures(state, std::string("mic"));
  EXPECT_TRUE(state.captures.empty());
}

TEST_F(Registry, ARefusedThreadIsReportedAndNotRecorded) {
  threads.refuse = true;
  EXPECT_EQ(launch("mic"), "Failed to spawn capture thread: Resource temporarily unavailable");
  EXPECT_TRUE(state.captures.empty());
}

TEST_F(Registry, ABrokenLockFailsTheBodySoTheCommandAnswersItsJoinError) {
  // Poisoned, the lock makes the registry calls throw, and `run_blocking` puts the text of the
  // exception in place of the {} in its message.
  state.lock.poison();
  Reply start = run_blocking("audio start join error: {}", [&] {
    launch("mic");
    return Reply::null();
  });
  EXPECT_EQ(start.error_message(), "audio start join error: poisoned lock: another task failed inside");
  Reply stop = run_blocking("audio stop join error: {}", [&] {
    stop_captures(state, std::nullopt);
    return Reply::null();
  });
  EXPECT_EQ(stop.error_message(), "audio stop join error: poisoned lock: another task failed inside");
}

}  // namespace
