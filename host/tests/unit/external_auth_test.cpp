// `begin_external_auth` with scripted ports: what it opens, in which order, and what a failure
// of each step leaves behind.
#include <gtest/gtest.h>

#include "core/auth/external_auth.h"
#include "tests/fakes/fake_random_source.h"

using namespace vemora;

namespace {

// Declared ahead because the listener holds a World while World creates the listener. The
// listener's members that use World's fields are defined after World, where its type is complete.
struct World;

// Writes to World's steps even from its destructor, so the moment the code under test gives up
// ownership appears in the sequence. The World must therefore outlive it.
class ScriptedListener : public CallbackListener {
 public:
  ScriptedListener(World& world) : world_(world) {}
  ~ScriptedListener() override;
  std::uint16_t port() const override { return 4711; }
  // Ignores the deadline: an empty script gives nullopt at once, so no test waits for real time.
  std::optional<ReceivedLine> next_line(std::chrono::steady_clock::time_point) override;
  void answer(std::uint64_t connection, std::string_view bytes) override;
  void close_unanswered(std::uint64_t connection) override;

 private:
  World& world_;
};

// Everything the body touches, recorded as one sequence of steps.
struct World : CallbackListenerFactory, BrowserLauncher, ThreadStarter, EventSink {
  // Declared before thread_body on purpose. Members are destroyed in reverse order, so a listener
  // still owned by the stored thread body can add its last step while this vector is alive.
  std::vector<std::string> steps;
  std::optional<std::string> listen_error;
  bool thread_fails = false;
  std::vector<std::string> lines;  // request lines the listener hands out, in order
  std::function<void()> thread_body;

  // A scripted failure returns before any step is recorded, so that case leaves the sequence
  // empty.
  Outcome<std::unique_ptr<CallbackListener>> open_loopback(const CallbackListenerLimits&) override {
    if (listen_error) return Outcome<std::unique_ptr<CallbackListener>>::failure(*listen_error);
    steps.push_back("listen");
    return std::unique_ptr<CallbackListener>(std::make_unique<ScriptedListener>(*this));
  }
  std::optional<std::string> browser_fails;  // the launcher's reason, told as it opens
  // Reports the failure within the call, which puts any resulting event directly after the "open"
  // step.
  void open(const std::string& url, Failed failed) override {
    steps.push_back("open " + url);
    if (browser_fails && failed) failed(*browser_fails);
  }
  // Keeps the work instead of running it, so that a test can fill in request lines and then run it
  // on its own thread. When it refuses, the work is destroyed along with whatever it captured,
  // including the listener.
  bool start(std::function<void()> work) override {
    if (thread_fails) return false;
    steps.push_back("thread");
    thread_body = std::move(work);
    return true;
  }
  void emit(std::string_view name, const Json& payload) override {
    steps.push_back("emit " + std::string(name) + " " + payload.dump());
  }
};

ScriptedListener::~ScriptedListener() { world_.steps.push_back("close listener"); }
std::optional<ReceivedLine> ScriptedListener::next_line(std::chrono::steady_clock::time_point) {
  if (world_.lines.empty()) return std::nullopt;
  std::string line = world_.lines.front();
  world_.lines.erase(world_.lines.begin());
  return ReceivedLine{7, line};
}
void ScriptedListener::answer(std::uint64_t, std::string_view bytes) {
  // "HTTP/1.1 " takes 9 characters, so these three are the status code.
  world_.steps.push_back("answer " + std::string(bytes.substr(9, 3)));
}
void ScriptedListener::close_unanswered(std::uint64_t) { world_.steps.push_back("close unanswered"); }

}  // namespace

TEST(BeginExternalAuth, ServesBeforeOpeningThePageWithAZeroPaddedNonce) {
  World world;
  FakeRandomSource random({0x00, 0x0a, 0xff, 0x10, 0x00, 0x00, 0x01, 0x02});
  CommandBodies bodies;
  bind_external_auth(bodies, {world, random, world, world, world});
  Reply reply = bodies.begin_external_auth("https://w.test/base/");
  EXPECT_TRUE(reply.ok);
  // The listener and its thread come before the browser, so the page cannot call back before
  // someone serves it. The nonce is two hex digits per random byte: 00 0a ff 10 becomes 000aff10.
  // The slash that ends the base address is kept, hence the double one.
  EXPECT_EQ(world.steps, (std::vector<std::string>{
                             "listen", "thread", "open https://w.test/base//desktop-auth?port=4711&nonce=000aff1000000102"}));

  world.steps.clear();
  // In order: a value that is not valid UTF-8 is closed without an answer, a request without
  // access gets 400, and the third is accepted with an empty refresh. The fourth is never taken.
  world.lines = {"GET /?nonce=000aff1000000102&access=\xc3 HTTP/1.1\r\n", "GET /?nonce=000aff1000000102 HTTP/1.1\r\n",
                 "GET /?access=t&nonce=000aff1000000102 HTTP/1.1\r\n", "GET /?nonce=000aff1000000102&access=late\r\n"};
  world.thread_body();
  EXPECT_EQ(world.steps, (std::vector<std::string>{"close unanswered", "answer 400", "answer 200",
                                                   R"(emit auth-callback {"access":"t","refresh":""})"}))
      << "ends at the first valid callback";
  // The stored work owns the listener, so dropping it is what closes the endpoint; finishing the
  // loop did not.
  world.thread_body = nullptr;
  EXPECT_EQ(world.steps.back(), "close listener");
}

// A browser that does not start is not a failed command: the reply is still ok and carries the
// address, while the reason travels separately as an event.
TEST(BeginExternalAuth, AnswersTheAddressAndTellsThePageWhenTheBrowserDoesNotStart) {
  World world;
  world.browser_fails = "xdg-open ended with status 1";
  FakeRandomSource random({0, 0, 0, 0, 0, 0, 0, 7});
  CommandBodies bodies;
  bind_external_auth(bodies, {world, random, world, world, world});
  Reply reply = bodies.begin_external_auth("https://w.test");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.body.json().dump(), R"({"url":"https://w.test/desktop-auth?port=4711&nonce=0000000000000007"})");
  EXPECT_EQ(world.steps.back(), R"(emit auth-browser-failed {"reason":"xdg-open ended with status 1"})");
  // The endpoint still waits: an address opened by hand signs in.
  world.steps.clear();
  world.lines = {"GET /?access=a&refresh=r&nonce=0000000000000007 HTTP/1.1\r\n"};
  world.thread_body();
  EXPECT_EQ(world.steps.back(), R"(emit auth-callback {"access":"a","refresh":"r"})");
}

TEST(BeginExternalAuth, AFailedStepLeavesNothingOpen) {
  struct Case {
    const char* name;
    std::function<void(World&)> script;
    bool random_fails;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"listen", [](World& w) { w.listen_error = "Address already in use"; }, false, "Address already in use"},
      {"random source", [](World&) {}, true, "the system's random source failed"},
      {"thread", [](World& w) { w.thread_fails = true; }, false, "the sign-in endpoint could not start its thread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    c.script(world);
    FakeRandomSource random({1}, c.random_fails);
    CommandBodies bodies;
    bind_external_auth(bodies, {world, random, world, world, world});
    Reply reply = bodies.begin_external_auth("https://w.test");
    EXPECT_EQ(reply.error_message(), c.error);
    // rfind with position 0 matches only at the start, so this rejects each step that begins with
    // "open" without catching the word elsewhere.
    for (const auto& step : world.steps) EXPECT_EQ(step.rfind("open", 0), std::string::npos) << step;
    // An empty sequence means that no listener was created and there is nothing to close. The
    // check also keeps back() off an empty vector.
    if (!world.steps.empty()) EXPECT_EQ(world.steps.back(), "close listener");
  }
}
