// The browser launcher with stand-ins for xdg-open on PATH: which outcomes reach the caller as a
// browser that did not start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "linux/xdg_browser_launcher.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

// Holds the reason a launcher reports, so that a test can wait for a report made on another
// thread. The mutex guards reason on both the writing and the waiting side.
struct Told {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> reason;

  // The callback captures this, so the Told has to outlive any call the launcher may still make.
  BrowserLauncher::Failed listener() {
    return [this](const std::string& r) {
      std::lock_guard lock(mutex);
      reason = r;
      changed.notify_all();
    };
  }
  // Returns as soon as a reason is set, or nullopt once the limit runs out. The predicate also
  // catches a report made before the wait began.
  std::optional<std::string> within(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, limit, [this] { return reason.has_value(); });
    return reason;
  }
};

class XdgBrowserLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vemora-xdg-open-" + std::to_string(getpid()));
    fs::create_directories(dir);
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The fixture's directory comes first, so its xdg-open wins over an installed one; the system
    // directories stay so that the script can find touch.
    setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
  }
  // An xdg-open that runs `body` and ends with its status; `marker` shows that it ran.
  void opener(const std::string& body) {
    fs::path script = dir / "xdg-open";
    // The marker is touched before the body runs, so it appears even when the body fails. The
    // temporary stream closes the file at the end of this statement, before anything can execute
    // it.
    std::ofstream(script) << "#!/bin/sh\ntouch '" << (dir / "ran").string() << "'\n" << body << "\n";
    chmod(script.c_str(), 0755);
  }
  bool ran_within(std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(dir / "ran") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(dir / "ran");
  }
  fs::path dir;
  std::string old_path;
};

}  // namespace

TEST_F(XdgBrowserLauncherTest, AnOpenerThatFailsAtOnceIsToldWithItsStatus) {
  opener("exit 3");
  Told told;
  XdgBrowserLauncher().open("https://a.test/", told.listener());
  EXPECT_EQ(told.within(std::chrono::seconds(60)), "xdg-open ended with status 3");
}

TEST_F(XdgBrowserLauncherTest, AnOpenerThatSucceedsIsNotAFailure) {
  opener("exit 0");
  Told told;
  XdgBrowserLauncher().open("https://a.test/", told.listener());
  // Without this check, the nullopt below could also mean that the script never ran.
  ASSERT_TRUE(ran_within(std::chrono::seconds(60)));
  // Its end is reported within the thread's wait; give it time to have been told, if wrongly.
  EXPECT_EQ(told.within(std::chrono::seconds(2)), std::nullopt);
}

TEST_F(XdgBrowserLauncherTest, NoOpenerOnThePathIsTold) {
  // PATH now holds only the fixture's directory, and opener was not called, so there is no
  // xdg-open to find.
  setenv("PATH", dir.string().c_str(), 1);
  Told told;
  XdgBrowserLauncher().open("https://a.test/", told.listener());
  auto reason = told.within(std::chrono::seconds(60));
  ASSERT_TRUE(reason.has_value());
  // rfind from position 0 can match only at the start, which makes this a prefix test; the rest of
  // the reason is left open.
  EXPECT_EQ(reason->rfind("xdg-open could not be started: ", 0), 0u) << *reason;
}
