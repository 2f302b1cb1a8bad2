/*
 * Checks the path of a page's request through BridgeRouter: key, then the shape of the message and
 * its origin, then either a plugin service or the application's own commands. The Router fixture
 * joins a real router and dispatcher to a fake allowed set, fake services and a recording log.
 * Tests change one thing in a valid request, send it, and look at the reply, the dispatch count
 * and the recorded service calls. The last test covers url_origin on its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "core/bridge/bridge_router.h"
#include "core/commands/invoke_handler.h"
#include "tests/fakes/recorded_reply.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

constexpr const char* k_key = "0123456789abcdefghij";
constexpr const char* k_origin = "vemora-app://localhost";

class FakeAcl : public OperationAcl {
 public:
  // std::less<> lets count take the string_view without building a string first.
  std::set<std::string, std::less<>> admitted;
  bool admits(std::string_view window, std::string_view operation) const override {
    return window == "main" && admitted.count(operation) > 0;
  }
};

// Records each call before it answers with null, so a test can tell a refused operation from one
// that reached the service. Two operation names make it throw, one before the answer and one after
// it.
class FakeServices : public HostServices {
 public:
  std::vector<std::string> calls;
  bool has_service(std::string_view s) const override { return s == "window" || s == "process"; }
  void call(std::string_view s, std::string_view op, const Json& args, const std::string&, Responder r) override {
    calls.push_back(std::string(s) + "|" + std::string(op));
    // What a service's own faults look like: a JSON reader's type error, before or after its answer.
    if (op == "throws_before") (void)args.at("x").get<std::string>();
    r(Reply::null());
    if (op == "throws_after") throw std::runtime_error("late");
  }
};

// The router and dispatcher are declared last, so they are destroyed before the runtime, set,
// services and log handed to them. The lambdas capture this, so a Router has to stay where it was
// built.
struct Router {
  TaskRuntime runtime;
  FakeAcl acl;
  FakeServices services;
  RecordingLog log;
  int dispatched = 0;
  CommandBodies bodies;
  std::unique_ptr<CommandDispatcher> dispatcher;
  std::unique_ptr<BridgeRouter> router;

  Router() {
    // plugin:menu|new is admitted although FakeServices has no menu service, so it passes the
    // allowed set and fails only at the service lookup.
    acl.admitted = {"plugin:window|set_size", "plugin:menu|new", "plugin:process|restart",
                    "plugin:window|throws_before", "plugin:window|throws_after"};
    bodies.get_app_channel = [this] {
      ++dispatched;
      return Reply::text("stable");
    };
    // The dispatcher is made from bodies, so the command has to be filled in before this line.
    dispatcher = std::make_unique<CommandDispatcher>(bodies, runtime);
    router = std::make_unique<BridgeRouter>(
        k_key, k_origin, acl, services, [this](CommandCall c) { return dispatcher->invoke_handler(std::move(c)); },
        log);
  }

  // A request with a valid key, origin and reply ids; tests spoil one field at a time.
  BridgeRequest request(std::string command) {
    BridgeRequest r;
    r.key = k_key;
    r.origin = std::string(k_origin) + "/index.html";
    r.callback_id = "12";
    r.error_id = "13";
    r.command = std::move(command);
    return r;
  }

  // Tests read the reply right after this returns, so they rely on the answer being given while
  // handle runs. The shared pointer lets them keep the reply after the request is gone.
  std::shared_ptr<RecordedReply> send(BridgeRequest r) {
    auto reply = std::make_shared<RecordedReply>();
    r.respond = reply->responder();
    router->handle(std::move(r));
    return reply;
  }
};

}  // namespace

TEST(BridgeRouter, AWrongKeyIsDroppedUnansweredWithOneLineThatShowsNoKey) {
  Router t;
  auto r = t.request("get_app_channel");
  // The real key reversed: same length and same characters, so only a comparison of the contents
  // can tell them apart.
  r.key = "jihgfedcba9876543210";
  auto reply = t.send(r);
  EXPECT_EQ(reply->count(), 0);
  EXPECT_EQ(t.dispatched, 0);
  auto lines = t.log.lines();
  ASSERT_EQ(lines.size(), 1u);
  // Neither the expected key nor the one that was sent may end up in the log.
  EXPECT_EQ(lines[0].find(k_key), std::string::npos);
  EXPECT_EQ(lines[0].find("jihgfedcba9876543210"), std::string::npos);
}

// A missing key is answered with an error, unlike a wrong key, which gets no answer at all. A
// callback id has to be a number as a whole, so 12a is refused.
TEST(BridgeRouter, RequestShapeIsCheckedBeforeAnythingRuns) {
  struct Case {
    const char* what;
    std::function<void(BridgeRequest&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no key", [](BridgeRequest& r) { r.key.reset(); }, "the message carries no bridge key"},
      {"no origin", [](BridgeRequest& r) { r.origin.reset(); }, "the message carries no valid origin"},
      {"bad origin", [](BridgeRequest& r) { r.origin = "not a url"; }, "the message carries no valid origin"},
      {"bad callback", [](BridgeRequest& r) { r.callback_id = "12a"; }, "the message carries no valid callback id"},
      {"no error id", [](BridgeRequest& r) { r.error_id.reset(); }, "the message carries no valid error id"},
  };
  for (const auto& c : cases) {
    // A new Router for each case starts the dispatch count at zero again.
    Router t;
    auto r = t.request("get_app_channel");
    c.change(r);
    auto reply = t.send(r);
    ASSERT_EQ(reply->count(), 1) << c.what;
    EXPECT_EQ(reply->now()->error_message(), c.error) << c.what;
    EXPECT_EQ(t.dispatched, 0) << c.what;
  }
}

TEST(BridgeRouter, AnotherOriginIsRefusedEvenWithTheKey) {
  Router t;
  auto r = t.request("get_app_channel");
  r.origin = "https://evil.test/x";
  auto reply = t.send(r);
  EXPECT_FALSE(reply->now()->ok);
  EXPECT_EQ(t.dispatched, 0);
}

// The allowed set is asked first: dialog is no service here either, yet its error speaks of the
// ACL and not of a missing plugin.
TEST(BridgeRouter, ServiceOperationsPassTheAllowedSetThenNeedTheService) {
  struct Case {
    const char* command;
    std::string error;  // empty: the service ran it
  };
  const std::vector<Case> cases = {
      {"plugin:window|set_size", ""},
      {"plugin:process|restart", ""},
      {"plugin:window|show", "Command plugin:window|show not allowed by ACL"},
      {"plugin:dialog|confirm", "Command plugin:dialog|confirm not allowed by ACL"},
      {"plugin:menu|new", "plugin menu not found"},
  };
  for (const auto& c : cases) {
    Router t;
    auto reply = t.send(t.request(c.command));
    ASSERT_EQ(reply->count(), 1) << c.command;
    EXPECT_EQ(reply->now()->error_message(), c.error) << c.command;
    // A refused operation must not have reached the service, whatever its error says.
    EXPECT_EQ(t.services.calls.size(), c.error.empty() ? 1u : 0u) << c.command;
  }
}

TEST(BridgeRouter, WhatAServiceThrowsIsAnsweredOnceAndGoesNoFurther) {
  Router t;
  auto r = t.request("plugin:window|throws_before");
  // x is a number, so reading it as a string throws inside the service before any answer. The
  // router turns that into the single error reply and one log line.
  r.payload = Json{{"x", 5}};
  std::shared_ptr<RecordedReply> reply;
  ASSERT_NO_THROW(reply = t.send(r));
  ASSERT_EQ(reply->count(), 1);
  EXPECT_EQ(reply->now()->error_message(),
            "Command plugin:window|throws_before failed: [json.exception.type_error.302] type must be string, but is "
            "number");
  ASSERT_EQ(t.log.lines().size(), 1u);

  // Here the null answer is already out when the service throws, so the fault must not add a
  // second reply or replace the first.
  ASSERT_NO_THROW(reply = t.send(t.request("plugin:window|throws_after")));
  ASSERT_EQ(reply->count(), 1) << "a call keeps the one answer it gave";
  EXPECT_TRUE(reply->now()->ok);
}

// get_app_channel is missing from the admitted operations and still runs. An unknown command is
// reported as not found, not as refused by the ACL.
TEST(BridgeRouter, ApplicationCommandsSkipTheAllowedSet) {
  Router t;
  auto reply = t.send(t.request("get_app_channel"));
  EXPECT_EQ(reply->now()->body.text(), "stable");
  EXPECT_EQ(t.dispatched, 1);
  reply = t.send(t.request("vpio_mic_start"));
  EXPECT_EQ(reply->now()->error_message(), "Command vpio_mic_start not found");
}

TEST(UrlOrigin, ParsesAbsoluteUrlsOnly) {
  EXPECT_EQ(url_origin("vemora-app://localhost/index.html?x#y"), "vemora-app://localhost");
  EXPECT_EQ(url_origin("HTTPS://Example.test:8443/a"), "https://example.test:8443");
  EXPECT_EQ(url_origin("file:///etc/passwd"), "");
  EXPECT_EQ(url_origin("javascript:alert(1)"), "");
  EXPECT_EQ(url_origin("https://user@host/"), "");
}
