/*
 * Sends one `wav_dump_write` call down two routes and checks that both hand the body the same
 * "stream-id", whatever the case of the header's name. The headless route parses a command line
 * and invokes the dispatcher directly; the page route sends an invoke message through a channel
 * endpoint and a router to a second dispatcher. The body runs on a task runtime, so the recorded
 * value is read only after that runtime is idle.
 */
#include <gtest/gtest.h>

#include "core/bridge/channel_endpoint.h"
#include "core/commands/invoke_handler.h"
#include "core/headless/command_line.h"
#include "tests/fakes/recorded_reply.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

class NoServices : public HostServices {
 public:
  bool has_service(std::string_view) const override { return false; }
  void call(std::string_view, std::string_view, const Json&, const std::string&, Responder) override {}
};
class AdmitsNothing : public OperationAcl {
 public:
  bool admits(std::string_view, std::string_view) const override { return false; }
};

// `wav_dump_write` as the dispatcher runs it, with a body that records the "stream-id" it got.
struct WavWrite {
  // Declared ahead of the dispatcher, which is built on it, so that it is destroyed after the
  // dispatcher.
  TaskRuntime runtime;
  OptString stream_id;
  std::unique_ptr<CommandDispatcher> dispatcher;

  WavWrite() {
    CommandBodies bodies;
    // Captures `this`, so a WavWrite must stay where it was built.
    bodies.wav_dump_write = [this](const std::variant<Json, Bytes>&, const OptString& id) {
      stream_id = id;
      return Reply::null();
    };
    dispatcher = std::make_unique<CommandDispatcher>(bodies, runtime);
  }
};

}  // namespace

TEST(CallHeaders, ThePageAndTheHeadlessRunnerMatchHeaderNamesAlike) {
  for (std::string name : {"stream-id", "Stream-ID", "STREAM-ID"}) {
    SCOPED_TRACE(name);
    // The numeric header checks that a value that is no string does not spoil the call.
    Json headers = {{name, "s1"}, {"x-number", 5}};

    WavWrite runner;
    std::string error;
    auto parsed = parse_command_line("wav_dump_write " + Json{{"$bytes", "AAAA"}, {"$headers", headers}}.dump(), error);
    ASSERT_TRUE(parsed) << error;
    RecordedReply runner_reply;
    ASSERT_TRUE(runner.dispatcher->invoke_handler(
        {parsed->command, std::move(parsed->payload), std::move(parsed->headers), "main", runner_reply.responder()}));
    runner.runtime.wait_idle();
    EXPECT_EQ(runner.stream_id, "s1");

    WavWrite page;
    const char* key = "0123456789abcdefghij";
    const char* origin = "vemora-app://localhost";
    AdmitsNothing acl;
    NoServices services;
    RecordingLog log;
    BridgeRouter router(key, origin, acl, services,
                        [&](CommandCall c) { return page.dispatcher->invoke_handler(std::move(c)); }, log);
    std::vector<std::string> sent;
    ChannelEndpoint endpoint("main", key, origin, router, nullptr, log, [&](std::string m) { sent.push_back(m); });
    endpoint.receive(Json{{"kind", "invoke"}, {"cmd", "wav_dump_write"}, {"callback", "1"}, {"error", "2"},
                          {"key", key}, {"origin", std::string(origin) + "/"}, {"payloadB64", "AAAA"},
                          {"headers", headers}}
                         .dump());
    page.runtime.wait_idle();
    EXPECT_EQ(page.stream_id, "s1");
    // One message in all: the reply to this call, with no second answer.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0])["ok"], true);
  }
}
