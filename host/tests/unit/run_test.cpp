/*
 * Runs the whole startup sequence against fakes and checks what it asked of the host, in which
 * order, and how it ended. Each Start owns one set of fakes, and its go() fills the hooks, calls
 * run and turns the ending into a value. Exit and fatal error both throw ProcessEnded, which
 * unwinds through run back to go(), so code after them does not execute, as in a real process.
 * FakeHost and the setup hook append to one shared list of steps, which is what makes the order
 * testable. The last test uses the same exception to check the state store by itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/audio/audio_capture_state.h"
#include "core/display/virtual_display_state.h"
#include "core/startup/run.h"
#include "core/vmic/virtual_mic_state.h"
#include "core/wav/wav_dump_state.h"
#include "tests/fakes/fake_random_source.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

// Ends the test's "process": exit and fatal unwind back to the test.
struct ProcessEnded {
  int code;
  std::string message;
};

class FakeExit : public ProcessExit {
 public:
  // Code -1 marks a fatal end and comes with a message, while exit() leaves the message empty, so
  // a test can tell the two ways of ending apart.
  void fatal(const std::string& message) override { throw ProcessEnded{-1, message}; }
  void exit(int code) override { throw ProcessEnded{code, ""}; }
};

class FakeThreads : public StackThreadRunner {
 public:
  bool can_start = true;
  std::size_t stack = 0;
  // The work runs on the calling thread, so a ProcessEnded thrown inside it reaches go() directly.
  // The size is noted before the refusal, and a refused start never runs the work.
  bool run_and_join(std::size_t bytes, std::function<void()> work) override {
    stack = bytes;
    if (!can_start) return false;
    work();
    return true;
  }
};

// Records what the host was asked to do, in order.
class FakeHost : public AppHost {
 public:
  std::vector<std::string> steps;
  std::string key;
  BuildOutcome outcome = BuildOutcome::Built;
  StateStore states{[](const std::string& m) { throw ProcessEnded{-1, m}; }};
  InvokeHandler handler;

  void set_bridge_key(const std::string& k) override { key = k; }
  void register_service(HostService s, SecondInstanceHandler h) override {
    // Indexed by the enumerator's value, so the names must stay in the order of HostService.
    static const char* names[] = {"single-instance", "dialogs", "updater", "process", "deep-link", "global-shortcut"};
    steps.push_back(std::string("service ") + names[static_cast<int>(s)] + (h ? " +handler" : ""));
  }
  void register_setup(SetupStep) override { steps.push_back("setup registered"); }
  StateStore& state_store() override { return states; }
  void register_invoke_handler(InvokeHandler h) override {
    handler = std::move(h);
    steps.push_back("invoke handler");
  }
  BuildOutcome build(const GeneratedContext& c, std::string& error) override {
    steps.push_back("build " + c.config.identifier);
    // Filled in whatever the outcome, yet the table below expects this text only in the message
    // for Failed.
    error = "no display";
    return outcome;
  }
  void create_startup_windows() override { steps.push_back("windows"); }
  // Calls on_ready from inside the loop, which is why "windows" and "setup ran" come after "loop"
  // in the expected steps. The 7 is an arbitrary value that has to come back as the exit code.
  int run_event_loop(std::function<void()> on_ready) override {
    steps.push_back("loop");
    on_ready();
    return 7;
  }
};

struct Start {
  FakeRandomSource random{{1, 2, 3, 4}};
  FakeHost host;
  FakeThreads threads;
  FakeExit exit;
  RecordingLog log;
  std::optional<std::string> setup_error;
  bool context_throws = false;
  // The bodies bind their states when they are built: every one must be registered by then.
  bool bodies_found_states = false;

  // Serves for one run per Start, as steps and states pile up in the host. If run came back
  // without ending the process, the code would be -99, which no test expects.
  ProcessEnded go() {
    RunHooks hooks;
    hooks.setup_app = [this]() -> std::optional<std::string> {
      host.steps.push_back("setup ran");
      return setup_error;
    };
    hooks.on_second_instance = [](const std::vector<std::string>&, const std::string&) {};
    hooks.build_context = [this] {
      if (context_throws) throw std::runtime_error("bad");
      GeneratedContext c;
      c.config.identifier = "com.dunsworrel.vemora";
      return c;
    };
    hooks.make_command_bodies = [this](const StateStore& states) {
      // The address comparison makes sure the bodies get the host's own store and not a copy. A
      // state that is not registered yet makes its get() null and the flag false.
      bodies_found_states = &states == &host.states && states.get<AudioCaptureState>() &&
                            states.get<VirtualMicState>() && states.get<VirtualDisplayState>() &&
                            states.get<WavDumpState>();
      return CommandBodies{};
    };
    try {
      run({random, host, threads, exit, log}, hooks);
    } catch (const ProcessEnded& e) {
      return e;
    }
    return {-99, "run returned"};
  }
};

}  // namespace

TEST(Run, RegistersInOrderBuildsOnAnEightMebibyteStackAndExitsWithTheLoopsCode) {
  Start s;
  auto end = s.go();
  EXPECT_EQ(end.code, 7);
  EXPECT_EQ(s.threads.stack, 8u * 1024 * 1024);
  EXPECT_EQ(s.host.key.size(), 20u);
  const std::vector<std::string> expected = {
      "service single-instance +handler", "service dialogs", "service updater", "service process",
      "service deep-link", "service global-shortcut", "setup registered", "invoke handler",
      "build com.dunsworrel.vemora", "loop", "windows", "setup ran"};
  EXPECT_EQ(s.host.steps, expected);
  EXPECT_NE(s.host.states.get<AudioCaptureState>(), nullptr);
  EXPECT_NE(s.host.states.get<WavDumpState>(), nullptr);
  EXPECT_TRUE(s.bodies_found_states);
}

TEST(Run, FailurePaths) {
  struct Case {
    const char* what;
    std::function<void(Start&)> arrange;
    int code;
    std::string message;
  };
  // A failed context ends through exit(101), hence the empty message. The rows with -1 end through
  // fatal and must match its text in full, including the error that the host or the setup hook
  // supplied.
  const std::vector<Case> cases = {
      {"no thread", [](Start& s) { s.threads.can_start = false; }, -1, "unable to create thread with 8MiB stack"},
      {"context fails", [](Start& s) { s.context_throws = true; }, 101, ""},
      {"second instance", [](Start& s) { s.host.outcome = BuildOutcome::HandedOverToFirstInstance; }, 0, ""},
      {"host fails", [](Start& s) { s.host.outcome = BuildOutcome::Failed; }, -1,
       "error while running the application: no display"},
      {"setup fails", [](Start& s) { s.setup_error = "cannot write"; }, -1,
       "Failed to setup app: error encountered during setup hook: cannot write"},
  };
  for (const auto& c : cases) {
    Start s;
    c.arrange(s);
    auto end = s.go();
    EXPECT_EQ(end.code, c.code) << c.what;
    EXPECT_EQ(end.message, c.message) << c.what;
  }
}

TEST(Run, ContextFailureIsReportedOnStandardError) {
  Start s;
  s.context_throws = true;
  s.go();
  ASSERT_EQ(s.log.lines().size(), 1u);
  EXPECT_NE(s.log.lines()[0].find("generated context failed during creation"), std::string::npos);
  // The run ended before the event loop was entered.
  EXPECT_EQ(std::count(s.host.steps.begin(), s.host.steps.end(), "loop"), 0);
}

TEST(StateStore, ASecondValueOfOneTypeIsFatal) {
  StateStore store([](const std::string& m) { throw ProcessEnded{-1, m}; });
  // The first value is accepted. The second of the same type must reach the fatal handler, whose
  // exception skips FAIL().
  store.manage(std::make_unique<VirtualMicState>());
  try {
    store.manage(std::make_unique<VirtualMicState>());
    FAIL() << "no fatal error";
  } catch (const ProcessEnded& e) {
    EXPECT_EQ(e.message, "state for type 'VirtualMicState' is already being managed");
  }
}
