/*
 * Drives the window handlers with fakes in place of the window, threads, sleep, scheme
 * registration, deep links and process exit. The fakes for the window, the sleep and the
 * registration write to one shared log, so a test can compare the order of steps across them.
 * Thread work is held back until the test runs it, and the exit fake throws, so neither a real
 * thread nor the end of the process is involved.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/shell/main_window_handlers.h"

using namespace vemora;

namespace {

// Thrown where the process would end, so the handler stops at that point and the test can read the
// message.
struct Ended {
  std::string message;
};

class FakeExit : public ProcessExit {
 public:
  void fatal(const std::string& m) override { throw Ended{m}; }
  void exit(int) override { throw Ended{"exit"}; }
};

// Records every call on the window, in order, in one log shared by the fakes.
struct Log {
  std::vector<std::string> steps;
};

class FakeWindow : public MainWindow {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}
  bool present = true;
  // An empty optional plays a window that could not answer whether it is visible.
  std::optional<bool> visible = false;
  // Not logged, so the expected step lists need no entry for existence checks.
  bool exists() override { return present; }
  std::optional<bool> is_visible() override {
    log_.steps.push_back("is_visible");
    return visible;
  }
  bool show() override { return step("show"); }
  bool unminimize() override { return step("unminimize"); }
  bool set_focus() override { return step("focus"); }
  bool grant_permissions() override { return step("permissions"); }

 private:
  bool step(const char* s) {
    log_.steps.push_back(s);
    return true;
  }
  Log& log_;
};

class FakeThreads : public ThreadStarter {
 public:
  bool can_start = true;
  // The work is kept, not run, so a test can check the state before the delayed part and then call
  // it on its own thread.
  std::function<void()> started;
  bool start(std::function<void()> work) override {
    if (!can_start) return false;
    started = std::move(work);
    return true;
  }
};

class FakeSleeper : public Sleeper {
 public:
  explicit FakeSleeper(Log& log) : log_(log) {}
  void sleep(std::chrono::nanoseconds d) override {
    // Logged in whole milliseconds without waiting.
    log_.steps.push_back("sleep " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
  }

 private:
  Log& log_;
};

class FakeSchemes : public SchemeRegistrar {
 public:
  explicit FakeSchemes(Log& log) : log_(log) {}
  std::optional<std::string> error;
  std::optional<std::string> register_scheme(const std::string& s) override {
    log_.steps.push_back("register " + s);
    return error;
  }

 private:
  Log& log_;
};

class FakeDeepLinks : public DeepLinkEvents {
 public:
  std::function<void(const std::string&)> listener;
  void listen(std::function<void(const std::string&)> l) override { listener = std::move(l); }
};

// Member order matters: the log comes first because fakes keep references to it, and the handlers
// come last because they are built from everything above.
struct Handlers {
  Log log;
  FakeWindow window{log};
  FakeThreads threads;
  FakeSleeper sleeper{log};
  FakeSchemes schemes{log};
  FakeDeepLinks deep_links;
  FakeExit exit;
  MainWindowHandlers handlers{window, threads, sleeper, schemes, deep_links, exit, {"vemora"}};
};

}  // namespace

TEST(SetupApp, RunsItsStepsInOrderAndShowsTheHiddenWindowLater) {
  Handlers h;
  EXPECT_EQ(h.handlers.setup_app(), std::nullopt);
  EXPECT_EQ(h.log.steps, (std::vector<std::string>{"permissions", "register vemora"}));
  ASSERT_TRUE(h.threads.started);
  ASSERT_TRUE(h.deep_links.listener);
  // Plays the started thread: the hidden window is shown only after the 1500 ms sleep and a fresh
  // look at its visibility.
  h.threads.started();
  EXPECT_EQ(h.log.steps, (std::vector<std::string>{"permissions", "register vemora", "sleep 1500", "is_visible", "show"}));
}

TEST(SetupApp, DelayedShowLeavesAVisibleWindowAndShowsWhenTheQuestionFails) {
  // A failed visibility question counts as hidden, since showing a window twice does less harm
  // than leaving it unseen.
  for (auto [visible, shows] : {std::pair{std::optional<bool>(true), false}, std::pair{std::optional<bool>(), true}}) {
    Handlers h;
    h.window.visible = visible;
    // Called directly, without setup_app or a thread, so the log holds only the delayed steps.
    h.handlers.show_if_hidden_later();
    EXPECT_EQ(std::count(h.log.steps.begin(), h.log.steps.end(), "show"), shows ? 1 : 0);
  }
}

TEST(SetupApp, WithoutMainOnlyTheListenerAndRegistrationRun) {
  Handlers h;
  h.window.present = false;
  EXPECT_EQ(h.handlers.setup_app(), std::nullopt);
  // Permissions and the delayed show need the window and are skipped; the scheme is registered
  // either way.
  EXPECT_EQ(h.log.steps, (std::vector<std::string>{"register vemora"}));
  EXPECT_FALSE(h.threads.started);
}

TEST(SetupApp, FailuresEndTheStep) {
  Handlers h;
  h.schemes.error = "Permission denied (os error 13)";
  // The registrar's text comes back unchanged as the result of setup_app.
  EXPECT_EQ(h.handlers.setup_app(), "Permission denied (os error 13)");

  Handlers t;
  // Unlike a registration error, a thread that cannot start goes to the fatal exit. FAIL catches
  // the case where setup_app returns normally.
  t.threads.can_start = false;
  try {
    t.handlers.setup_app();
    FAIL();
  } catch (const Ended& e) {
    EXPECT_EQ(e.message, "failed to spawn thread");
  }
}

// One bad element rejects the whole payload, as does text after the list, while an empty list
// still brings the window forward.
TEST(OpenUrlFocus, OnlyAJsonListOfUrlsBringsTheWindowForward) {
  struct Case {
    const char* payload;
    bool forward;
  };
  const Case cases[] = {
      {R"(["vemora://open?x=1"])", true},
      {R"(["vemora://a", "https://b.test/"])", true},
      {R"([])", true},
      {R"(["vemora://a", "not a url"])", false},
      {R"(["vemora://a"] trailing)", false},
      {R"({"url": "vemora://a"})", false},
      {R"([1])", false},
      {"", false},
  };
  for (const auto& c : cases) {
    Handlers h;
    h.handlers.on_open_url_focus(c.payload);
    auto expected = c.forward ? std::vector<std::string>{"unminimize", "show", "focus"} : std::vector<std::string>{};
    EXPECT_EQ(h.log.steps, expected) << c.payload;
  }
}

TEST(SecondInstance, UnminimizesShowsAndFocusesInThatOrder) {
  Handlers h;
  h.handlers.on_second_instance({"/usr/bin/vemora", "--x"}, "/tmp");
  EXPECT_EQ(h.log.steps, (std::vector<std::string>{"unminimize", "show", "focus"}));
  // With no window the second start is ignored without logging a step.
  Handlers gone;
  gone.window.present = false;
  gone.handlers.on_second_instance({}, "");
  EXPECT_TRUE(gone.log.steps.empty());
}
