/*
 * Checks how calls from the page are matched to their bodies, decoded and answered. Dispatch holds
 * a runtime and a set of recording bodies; its call() builds a CommandDispatcher from them, waits
 * until the runtime is idle and hands back the reply, so a test has to replace bodies before
 * call(). The table tests read command_table() or feed make_command_table() a damaged contract.
 * The last tests take away the worker thread and expect an answer all the same.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <system_error>
#include <functional>
#include <thread>

#include "core/bridge/channel_endpoint.h"
#include "core/commands/invoke_handler.h"
#include "core/runtime/task_runtime.h"
#include "tests/fakes/recorded_reply.h"

using namespace vemora;

namespace {

// The bodies capture this, so an instance must stay where it was built. A command whose body is
// set neither here nor by the test is answered as not available.
struct Dispatch {
  TaskRuntime runtime;
  CommandBodies bodies;
  std::vector<std::string> seen;  // what the bodies received

  Dispatch() {
    bodies.set_window_geometry = [this](const std::string& w, std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height) {
      seen.push_back(w + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                     std::to_string(height));
      return Reply::null();
    };
    bodies.start_audio_capture = [this](const std::string& mode, const OptString& device, const OptString& source) {
      seen.push_back(mode + " " + device.value_or("-") + " " + source.value_or("-"));
      return Reply::null();
    };
    bodies.stop_audio_capture = [this](const OptString& source) {
      seen.push_back("stop " + source.value_or("all"));
      return Reply::null();
    };
    bodies.virtual_display_update_mode = [this](std::uint32_t c, std::uint32_t w, std::uint32_t h, std::uint32_t hz) {
      seen.push_back("mode " + std::to_string(hz));
      return Reply::null();
    };
    bodies.virtual_display_get_frame = [] { return Reply::bytes({}); };
  }

  // Runs one call and waits for its reply (async calls included).
  std::optional<Reply> call(const std::string& command, std::variant<Json, Bytes> payload, bool* handled = nullptr) {
    CommandDispatcher dispatcher(bodies, runtime);
    RecordedReply reply;
    // "main" is the caller's window label. set_window_geometry gets it as its first argument,
    // although the page does not send it among the arguments.
    bool h = dispatcher.invoke_handler({command, std::move(payload), {}, "main", reply.responder()});
    if (handled) *handled = h;
    if (!h) return std::nullopt;
    // An async body may still be running when invoke_handler returns; without the wait, the reply
    // and seen could be read too early.
    runtime.wait_idle();
    return reply.now();
  }
};

std::string wrapper(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

}  // namespace

// The table size and the number of distinct names must both be 35: a duplicate name would lower
// the second count alone. The first and last names pin the order at its ends.
TEST(CommandTable, HasTheThirtyFiveCommandsOnceEach) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(command_table().size(), 35u);
  EXPECT_EQ(names.size(), 35u);
  EXPECT_EQ(command_table().front().name, "get_cursor_position");
  EXPECT_EQ(command_table().back().name, "open_privacy_settings");
}

// Each case damages one thing in a good contract and expects a refusal that names the command. The
// caller's window counts as a leading string: with takes_caller off, the contract shows four i32
// where the body takes a string and four i32.
TEST(CommandTable, RefusesAContractThatDisagreesWithTheBodies) {
  struct Case {
    const char* fault;
    std::function<void(BridgeContract&)> plant;
    std::string message;
  };
  // Returns a reference into the contract, so a case edits it in place. A misspelt name throws
  // out_of_range, which is a logic_error too; plant runs outside the try block, so that cannot
  // pass for the expected refusal.
  auto row = [](BridgeContract& c, std::string_view name) -> CommandContract& {
    for (auto& r : c.commands)
      if (r.name == name) return r;
    throw std::out_of_range(std::string(name));
  };
  const std::vector<Case> cases = {
      {"an argument of another type", [&](BridgeContract& c) { row(c, "virtual_display_plug_out").args[0].type = "i32"; },
       "virtual_display_plug_out: the contract lists (i32), its body takes (u32)"},
      {"an argument too many",
       [&](BridgeContract& c) { row(c, "get_app_channel").args.push_back({"channel", "string"}); },
       "get_app_channel: the contract lists (string), its body takes ()"},
      {"an argument missing", [&](BridgeContract& c) { row(c, "wav_dump_start").args.pop_back(); },
       "wav_dump_start: the contract lists (string, string), its body takes (string, string, u32)"},
      {"no caller's window", [&](BridgeContract& c) { row(c, "set_window_geometry").takes_caller = false; },
       "set_window_geometry: the contract lists (i32, i32, i32, i32), its body takes (string, i32, i32, i32, i32)"},
      {"arguments for the bytes command", [&](BridgeContract& c) { row(c, "wav_dump_write").takes_bytes = false; },
       "wav_dump_write: its body takes raw bytes and one header, the contract lists otherwise"},
      {"bytes for a command of arguments", [&](BridgeContract& c) { row(c, "wav_dump_stop").takes_bytes = true; },
       "wav_dump_stop: the contract gives it raw bytes, its body takes arguments"},
      {"a command without a body",
       [&](BridgeContract& c) {
         // A copy of a valid row under a name without a body member, so the missing body is the
         // only fault.
         c.commands.push_back(c.commands.front());
         c.commands.back().name = "vpio_mic_start";
       },
       "vpio_mic_start: the contract's command has no body member"},
      {"a body without a command", [&](BridgeContract& c) { c.commands.pop_back(); },
       "open_privacy_settings: the body member has no command in the contract"},
      {"a command twice", [&](BridgeContract& c) { c.commands.push_back(c.commands.front()); },
       "get_cursor_position: the contract lists it twice"},
  };
  for (const auto& c : cases) {
    // A fresh copy per case: the faults do not add up and the shared contract stays intact.
    BridgeContract contract = bridge_contract();
    c.plant(contract);
    try {
      make_command_table(contract);
      ADD_FAILURE() << c.fault << ": accepted";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(e.what(), c.message) << c.fault;
    }
  }
}

// Twelve names are listed as workers; the other 23 of the 35 have to run on the UI thread. A
// command that changes sides must be moved in this list as well.
TEST(CommandTable, TheBlockingCommandsRunOnAWorkerAndTheOthersOnTheUiThread) {
  const std::set<std::string> workers = {
      "list_audio_devices",  "start_audio_capture",  "stop_audio_capture",    "wav_dump_start",
      "wav_dump_write",      "wav_dump_stop",        "virtual_mic_is_loaded", "virtual_mic_install",
      "virtual_mic_uninstall", "virtual_mic_diagnose", "virtual_mic_consumer_apps", "active_microphone_consumers"};
  for (const auto& spec : command_table())
    EXPECT_EQ(spec.runs, workers.count(spec.name) ? CommandRuns::Async : CommandRuns::Ui) << spec.name;
}

// Covers the edges of the integer types: i32 takes -2147483648 and 2147483647 but not 2147483648,
// u32 refuses -1 and 4294967296, and 1.5 is refused, not rounded. An optional argument may be
// missing or null with the same effect.
TEST(CommandTable, ArgumentDecodingCases) {
  struct Case {
    const char* command;
    Json args;
    std::string error;     // expected error, or empty for success
    std::string received;  // what the body saw, for successes
  };
  const std::string geo = "set_window_geometry";
  const std::vector<Case> cases = {
      {"set_window_geometry", {{"x", 10}, {"y", 20}, {"width", 800}},
       wrapper("height", geo, "command set_window_geometry missing required key height"), ""},
      {"set_window_geometry", {{"x", 10}, {"y", 20}, {"width", 2147483648LL}, {"height", 1}},
       wrapper("width", geo, "invalid value: integer `2147483648`, expected i32"), ""},
      {"set_window_geometry", {{"x", -1}, {"y", -2147483648LL}, {"width", 2147483647}, {"height", 1}}, "",
       "main -1 -2147483648 2147483647 1"},
      {"set_window_geometry", {{"x", 1.5}, {"y", 0}, {"width", 1}, {"height", 1}},
       wrapper("x", geo, "invalid type: floating point `1.5`, expected i32"), ""},
      {"set_window_geometry", {{"x", "1"}, {"y", 0}, {"width", 1}, {"height", 1}},
       wrapper("x", geo, "invalid type: string \"1\", expected i32"), ""},
      // arguments are read in table order: the first failing one answers
      {"set_window_geometry", {{"x", true}}, wrapper("x", geo, "invalid type: boolean `true`, expected i32"), ""},
      {"virtual_display_update_mode", {{"connectorIndex", 0}, {"width", 1920}, {"height", 1080}, {"hz", -1}},
       wrapper("hz", "virtual_display_update_mode", "invalid value: integer `-1`, expected u32"), ""},
      {"virtual_display_update_mode", {{"connectorIndex", 0}, {"width", 1920}, {"height", 1080}, {"hz", 60}}, "",
       "mode 60"},
      {"virtual_display_update_mode", {{"connectorIndex", 0}, {"width", 1920}, {"height", 1080}, {"hz", 4294967296LL}},
       wrapper("hz", "virtual_display_update_mode", "invalid value: integer `4294967296`, expected u32"), ""},
      {"start_audio_capture", {{"mode", "mic"}}, "", "mic - -"},
      {"start_audio_capture", {{"mode", "mic"}, {"source", nullptr}, {"deviceId", "d1"}}, "", "mic d1 -"},
      {"start_audio_capture", {{"source", "mic"}},
       wrapper("mode", "start_audio_capture", "command start_audio_capture missing required key mode"), ""},
      {"start_audio_capture", {{"mode", "mic"}, {"deviceId", 5}},
       wrapper("deviceId", "start_audio_capture", "invalid type: integer `5`, expected a string"), ""},
      {"stop_audio_capture", Json::object(), "", "stop all"},
  };
  for (const auto& c : cases) {
    Dispatch d;
    auto reply = d.call(c.command, c.args);
    ASSERT_TRUE(reply) << c.command << " " << c.args.dump();
    if (c.error.empty()) {
      EXPECT_TRUE(reply->ok) << c.args.dump() << ": " << reply->error_message();
      ASSERT_EQ(d.seen.size(), 1u) << c.args.dump();
      EXPECT_EQ(d.seen[0], c.received);
    } else {
      EXPECT_FALSE(reply->ok) << c.args.dump();
      EXPECT_EQ(reply->error_message(), c.error);
      EXPECT_TRUE(d.seen.empty()) << "the body must not run: " << c.args.dump();
    }
  }
}

TEST(CommandTable, ABodyThatThrowsIsAnsweredWithItsFailure) {
  // On a worker nothing above the task could answer for it: the page would wait for ever.
  for (const char* command : {"list_audio_devices", "get_app_channel"}) {
    Dispatch d;
    // The return type is written out because a lambda that just throws would be deduced to return
    // void.
    d.bodies.list_audio_devices = []() -> Reply { throw std::runtime_error("no devices"); };
    d.bodies.get_app_channel = []() -> Reply { throw std::runtime_error("no devices"); };
    auto reply = d.call(command, Json::object());
    ASSERT_TRUE(reply) << command;
    EXPECT_EQ(reply->error_message(), "Command " + std::string(command) + " failed: no devices");
  }
}

// Raw bytes have no keys, so the first argument, mode, is the one that fails, with a text of its
// own rather than the one for a missing key.
TEST(CommandTable, BytesPayloadWhereJsonIsExpected) {
  Dispatch d;
  auto reply = d.call("start_audio_capture", Bytes{1, 2, 3});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error_message(),
            wrapper("mode", "start_audio_capture",
                    "command start_audio_capture expected a value for key mode but the IPC call used a bytes payload"));
}

TEST(CommandTable, UnknownNamesAreNotHandled) {
  Dispatch d;
  // Starts true, so the false checked below has to come from the dispatcher.
  bool handled = true;
  EXPECT_FALSE(d.call("vpio_mic_start", Json::object(), &handled));
  EXPECT_FALSE(handled);
  d.call("Get_cursor_position", Json::object(), &handled);
  EXPECT_FALSE(handled) << "names compare byte for byte";
}

// The name is in the table but Dispatch sets no body for it. That is still a handled call with an
// error reply, unlike an unknown name, which gets no reply.
TEST(CommandTable, BodiesOfLaterBuildsAnswerThatTheyAreMissing) {
  Dispatch d;
  auto reply = d.call("virtual_mic_install", Json::object());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error_message(), "command virtual_mic_install is not available in this build");
}

TEST(CommandTable, NoFrameYetReachesThePageAsAnEmptyByteBodyNotNull) {
  // The message the page's bridge script reads: raw bytes (an ArrayBuffer) by their content type.
  Dispatch d;
  auto reply = d.call("virtual_display_get_frame", Json::object());
  ASSERT_TRUE(reply);
  EXPECT_EQ(Json::parse(reply_message("12", *reply)),
            Json::parse(R"({"kind":"reply","callback":"12","ok":true,"contentType":"application/octet-stream",)"
                        R"("bodyB64":""})"));
}

TEST(CommandTable, UiCommandsRunInsideTheCallAndAsyncOnesOnAWorker) {
  Dispatch d;
  // Written by the bodies and read after call() has waited for the runtime, so the worker's write
  // is complete by then.
  std::thread::id async_thread, ui_thread;
  d.bodies.list_audio_devices = [&] {
    async_thread = std::this_thread::get_id();
    return Reply::json(Json::array());
  };
  d.bodies.get_app_channel = [&] {
    ui_thread = std::this_thread::get_id();
    return Reply::text("stable");
  };
  auto reply = d.call("list_audio_devices", Json::object());
  ASSERT_TRUE(reply && reply->ok);
  EXPECT_NE(async_thread, std::this_thread::get_id());
  reply = d.call("get_app_channel", Json::object());
  ASSERT_TRUE(reply && reply->body.is_text());
  EXPECT_EQ(ui_thread, std::this_thread::get_id());
}

// A thread starter that drops its task and throws what std::thread throws when the system has no
// thread to give. It serves both run_blocking and TaskRuntime.
void no_thread_left(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// The braces in the text are replaced by the message of the exception, whether it comes from the
// body or from the failed start.
TEST(RunBlocking, AFailedBodyOrAWorkerThatCannotStartAnswersItsJoinErrorText) {
  auto reply = run_blocking("audio start join error: {}", []() -> Reply { throw std::runtime_error("boom"); });
  EXPECT_EQ(reply.error_message(), "audio start join error: boom");
  EXPECT_TRUE(run_blocking("x {}", [] { return Reply::null(); }).ok);

  // Shows that the body is not run on the calling thread instead when the worker cannot start.
  bool ran = false;
  reply = run_blocking("audio stop join error: {}", [&] { ran = true; return Reply::null(); }, no_thread_left);
  EXPECT_FALSE(ran);
  // The wording of an error code differs between platforms, so it is asked for instead of spelled
  // out.
  EXPECT_EQ(reply.error_message(),
            "audio stop join error: " + std::make_error_code(std::errc::resource_unavailable_try_again).message());
}

TEST(TaskRuntime, AnAsyncCallWhoseWorkerCannotStartIsAnsweredAndLeavesTheRuntimeIdle) {
  Dispatch d;
  TaskRuntime starved(no_thread_left);
  d.bodies.list_audio_devices = [] { return Reply::json(Json::array()); };
  CommandDispatcher dispatcher(d.bodies, starved);
  RecordedReply reply;
  // Still true: the name was found, so the call counts as handled even though its worker failed to
  // start.
  ASSERT_TRUE(dispatcher.invoke_handler({"list_audio_devices", Json::object(), {}, "main", reply.responder()}));
  // Read without waiting: no worker exists, so the answer has to be given before invoke_handler
  // returns.
  auto answered = reply.now();
  ASSERT_TRUE(answered);
  EXPECT_FALSE(answered->ok);
  // The plain message of the error code, without the "Command ... failed:" frame that a throwing
  // body gets.
  EXPECT_EQ(answered->error_message(), std::make_error_code(std::errc::resource_unavailable_try_again).message());
  starved.wait_idle();  // returns: the count went back down
}
