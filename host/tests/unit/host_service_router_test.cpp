/*
 * Runs requests through the host service router against recording fake ports, checking the reply
 * and the port calls each one causes. Services builds the fake and the router; its answer()
 * reduces the replies to one JSON value, while fake.acts lists what reached the ports. Refused and
 * accepted calls sit in tables and get a new Services per row. The two contract tests at the end
 * draw their calls from bridge_contract() and hold it against the allowed command set and the
 * arguments the router really reads.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "core/commands/bridge_contract.h"
#include "core/config/allowed_command_set.h"
#include "core/services/host_service_router.h"
#include "core/services/shortcut_operations.h"
#include "tests/fakes/fake_host_service_ports.h"

using namespace vemora;

namespace {

std::string arg(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}
std::string missing(const std::string& key, const std::string& command) {
  return arg(key, command, "command " + command + " missing required key " + key);
}

// The work area keeps the corner of the geometry and loses 30 at the bottom: 1920x1080 leaves
// 1920x1050. Centring is measured against that smaller area.
ScreenInfo screen(std::string name, PixelRect geometry, double scale) {
  return {std::move(name), geometry, {geometry.corner, {geometry.size.width, geometry.size.height - 30}}, scale};
}

// The program with one window, "main", on a 1920x1080 primary monitor; a second monitor at
// twice the scale lies to its right.
struct Services {
  // Declared before the router, whose initializer calls fake.ports(): members are built in order
  // of declaration and destroyed in reverse, so the fake also outlives the router.
  FakeHostServicePorts fake;
  HostServiceRouter router{fake.ports(), {"Vemora", "0.7.0", "app.vemora", "Qt 6.4.2"}};

  Services() {
    // Geometry is logical here. The right monitor begins at 1920, where the left one ends; its own
    // scale of 2 turns that into 3840 for the page.
    fake.windows.all_screens = {screen("left", {{0, 0}, {1920, 1080}}, 1.0), screen("right", {{1920, 0}, {1280, 720}}, 2.0)};
    fake.windows.primary = fake.windows.all_screens[0];
    WindowState main;
    main.content_corner = {101, 80};
    main.frame = {{100, 50}, {802, 632}};
    main.content_size = {800, 600};
    main.screen = fake.windows.all_screens[0];
    main.title = "Vemora";
    main.visible = true;
    fake.windows.windows["main"] = main;
  }

  // Every reply of one call, "operation" as "service|operation".
  std::vector<Reply> call(const std::string& operation, const Json& args, const std::string& caller = "main") {
    auto bar = operation.find('|');
    std::vector<Reply> replies;
    // The callback fills a local vector, so a reply has to arrive before router.call returns.
    router.call(operation.substr(0, bar), operation.substr(bar + 1), args, caller,
                [&](Reply r) { replies.push_back(std::move(r)); });
    return replies;
  }
  // The one reply: its JSON, or "error: ..." for a failure.
  Json answer(const std::string& operation, const Json& args, const std::string& caller = "main") {
    auto replies = call(operation, args, caller);
    // Anything but exactly one reply becomes a text such as "replies: 0", which a table can expect
    // like any other answer; the process|exit rows do. A double answer would show as "replies: 2".
    if (replies.size() != 1) return "replies: " + std::to_string(replies.size());
    return replies[0].ok ? replies[0].body.json() : Json("error: " + replies[0].error_message());
  }
};

struct Refusal {
  const char* operation;
  Json args;
  std::string error;
};

}  // namespace

// Each row checks the exact text and that the fake recorded no act, so decoding has to finish
// before a port is touched.
TEST(HostServiceRouter, RefusesAWronglyTypedOrMissingArgumentBeforeActing) {
  const std::string directions =
      "unknown variant `Up`, expected one of `East`, `North`, `NorthEast`, `NorthWest`, `South`, `SouthEast`, "
      "`SouthWest`, `West`";
  // An unknown window is reported before the value is decoded: label "other" with value 5 answers
  // "window not found". Sizes are read as floating point but must fit i32, so 1e300 is an invalid
  // value while the string "800" is an invalid type. The exit code 2147483648 is one above the
  // largest i32. Empty buttons and an unknown protected-store key are refused in their service's
  // own words, without the "invalid args" wrapper.
  const std::vector<Refusal> cases = {
      {"window|start_resize_dragging", {{"value", 5}},
       arg("value", "start_resize_dragging", "invalid type: integer `5`, expected a string")},
      {"window|start_resize_dragging", {{"value", "Up"}}, arg("value", "start_resize_dragging", directions)},
      {"window|monitor_from_point", {{"x", "10"}, {"y", 10}},
       arg("x", "monitor_from_point", "invalid type: string \"10\", expected f64")},
      {"window|monitor_from_point", {{"x", 10}}, missing("y", "monitor_from_point")},
      // Not an object at all: a JSON string, a list, and a bytes payload (which arrives as {}).
      {"window|monitor_from_point", "10", missing("x", "monitor_from_point")},
      {"window|monitor_from_point", Json::array({10, 10}), missing("x", "monitor_from_point")},
      {"window|monitor_from_point", Json::object(), missing("x", "monitor_from_point")},
      {"window|inner_size", {{"label", 5}}, arg("label", "inner_size", "invalid type: integer `5`, expected a string")},
      {"window|set_always_on_top", {{"value", "yes"}},
       arg("value", "set_always_on_top", "invalid type: string \"yes\", expected a boolean")},
      {"window|set_decorations", Json::object(), missing("value", "set_decorations")},
      {"window|set_ignore_cursor_events", {{"value", nullptr}},
       arg("value", "set_ignore_cursor_events", "invalid type: null, expected a boolean")},
      {"window|set_resizable", {{"value", 1}}, arg("value", "set_resizable", "invalid type: integer `1`, expected a boolean")},
      {"window|set_size", {{"value", 5}}, arg("value", "set_size", "invalid type: integer `5`, expected a map")},
      {"window|set_size", {{"value", Json::object()}}, missing("value.width", "set_size")},
      {"window|set_size", {{"value", {{"width", "800"}, {"height", 600}}}},
       arg("value.width", "set_size", "invalid type: string \"800\", expected f64")},
      {"window|set_min_size", {{"value", {{"width", 1e300}, {"height", 1}}}},
       arg("value.width", "set_min_size", "invalid value: floating point `1e+300`, expected i32")},
      {"window|set_max_size", {{"value", {1, 2}}}, arg("value", "set_max_size", "invalid type: sequence, expected a map")},
      {"window|set_position", {{"value", {{"x", 1}}}}, missing("value.y", "set_position")},
      // The label is read first, whatever the operation.
      {"window|set_size", {{"label", 1}, {"value", 5}}, arg("label", "set_size", "invalid type: integer `1`, expected a string")},
      {"window|set_size", {{"label", "other"}, {"value", 5}}, "window not found"},
      {"webview|set_webview_zoom", {{"value", "2"}},
       arg("value", "set_webview_zoom", "invalid type: string \"2\", expected f64")},
      {"webview|set_webview_zoom", {{"value", -1}}, arg("value", "set_webview_zoom", "expected a positive zoom factor")},
      {"webview|webview_size", {{"label", Json::array()}},
       arg("label", "webview_size", "invalid type: sequence, expected a string")},
      {"webview|set_webview_zoom", {{"label", "other"}, {"value", 2}}, "webview not found"},
      {"event|listen", {{"event", 5}, {"handler", 1}}, arg("event", "listen", "invalid type: integer `5`, expected a string")},
      {"event|listen", {{"event", ""}}, arg("event", "listen", "expected a non-empty event name")},
      {"event|unlisten", Json::object(), missing("event", "unlisten")},
      {"event|emit", {{"event", nullptr}}, arg("event", "emit", "invalid type: null, expected a string")},
      {"event|emit_to", {{"target", 5}, {"event", "x"}}, arg("target", "emit_to", "invalid type: integer `5`, expected a string")},
      {"path|join", {{"paths", "a"}}, arg("paths", "join", "invalid type: string \"a\", expected a sequence")},
      {"path|resolve", {{"paths", {"a", 1}}}, arg("paths", "resolve", "invalid type: integer `1`, expected a string")},
      {"path|resolve_directory", {{"directory", 3}},
       arg("directory", "resolve_directory", "invalid type: integer `3`, expected a string")},
      {"path|resolve_directory", {{"directory", "Nowhere"}},
       arg("directory", "resolve_directory", "unknown base directory `Nowhere`")},
      {"path|basename", {{"path", "a/b"}, {"ext", 1}}, arg("ext", "basename", "invalid type: integer `1`, expected a string")},
      {"path|is_absolute", Json::object(), missing("path", "is_absolute")},
      {"process|exit", {{"code", "1"}}, arg("code", "exit", "invalid type: string \"1\", expected i32")},
      {"process|exit", {{"code", 2147483648}}, arg("code", "exit", "invalid value: integer `2147483648`, expected i32")},
      {"dialog|message", {{"message", 5}}, arg("message", "message", "invalid type: integer `5`, expected a string")},
      {"dialog|message", {{"message", "x"}, {"title", Json::object()}},
       arg("title", "message", "invalid type: map, expected a string")},
      {"dialog|message", {{"message", "x"}, {"buttons", "Ok"}},
       arg("buttons", "message", "invalid type: string \"Ok\", expected a sequence")},
      {"dialog|message", {{"message", "x"}, {"buttons", Json::array()}}, "buttons must be a non-empty list of labels"},
      {"global-shortcut|register", {{"shortcuts", "Ctrl+Alt+F9"}, {"handler", 1}},
       arg("shortcuts", "register", "invalid type: string \"Ctrl+Alt+F9\", expected a sequence")},
      {"global-shortcut|register", {{"shortcuts", {"Ctrl+Alt+F9"}}, {"handler", "1"}},
       arg("handler", "register", "invalid type: string \"1\", expected u32")},
      {"global-shortcut|is_registered", {{"shortcut", 5}},
       arg("shortcut", "is_registered", "invalid type: integer `5`, expected a string")},
      {"updater|download", {{"rid", -1}}, arg("rid", "download", "invalid value: integer `-1`, expected u32")},
      {"updater|download_and_install", {{"rid", 1}, {"onEvent", "progress"}},
       arg("onEvent", "download_and_install",
           "expected an event name \"update-progress-\" followed by up to 32 letters or digits")},
      {"protected-store|read", {{"key", 5}}, "read expects a text key"},
      {"protected-store|remove", {{"key", "password"}}, "protected store has no entry password"},
      {"protected-store|write", {{"key", "cookie_accessToken"}, {"value", 5}}, "write expects a text value"},
      // Names the router does not know.
      {"menu|new", Json::object(), "plugin menu not found"},
      {"window|fly", Json::object(), "unknown window operation fly"},
      {"app|quit", Json::object(), "unknown app operation quit"},
      {"protected-store|list", Json::object(), "unknown protected-store operation list"},
      {"profile|clear", Json::object(), "unknown profile operation clear"},
      {"global-shortcut|grab_everything", Json::object(), "unknown global-shortcut operation grab_everything"},
  };
  for (const auto& c : cases) {
    // A fresh fake per row: acts starts empty, and listeners or grabs of one row cannot affect the
    // next.
    Services s;
    EXPECT_EQ(s.answer(c.operation, c.args), Json("error: " + c.error)) << c.operation << " " << c.args.dump();
    EXPECT_EQ(s.fake.acts, std::vector<std::string>{}) << c.operation << " " << c.args.dump();
  }
}

struct Act {
  const char* operation;
  Json args;
  Json answer;
  std::vector<std::string> acts;
};

// The acts show the values after decoding. Coordinates are rounded to the nearest whole: 800.4 by
// 599.5 reaches the port as 800x600, and x 222.6 as 223. Centring halves the room left in the work
// area: (1920 - 802) / 2 = 559 and (1050 - 632) / 2 = 209.
TEST(HostServiceRouter, ACorrectCallReachesThePortWithTheDecodedValues) {
  // Defaults and side effects are pinned too. listen answers 1, the first id of a fresh router;
  // close-requested and cursor-moved also switch something on in the port, window-moved does not.
  // emit without a payload sends null, and emit_to with target Any becomes a broadcast. exit
  // without a code uses 0 and is not answered. A progress event is prefixed with the caller, as in
  // main:update-progress-a1; install does not pass one on.
  const std::vector<Act> cases = {
      {"window|set_size", {{"value", {{"width", 800.4}, {"height", 599.5}}}}, nullptr, {"windows.resize main 800x600"}},
      {"window|set_min_size", {{"value", nullptr}}, nullptr, {"windows.set_min_size main none"}},
      {"window|set_max_size", {{"label", "main"}, {"value", {{"width", 10}, {"height", 20}}}}, nullptr,
       {"windows.set_max_size main 10x20"}},
      {"window|set_position", {{"value", {{"x", 222.6}, {"y", 111}}}}, nullptr, {"windows.move main 223,111"}},
      // The frame of 802x632 in the work area of 1920x1050.
      {"window|center", Json::object(), nullptr, {"windows.move main 559,209"}},
      {"window|set_always_on_top", {{"value", true}}, nullptr, {"windows.set_hints main on-top"}},
      {"window|set_decorations", {{"value", false}}, nullptr, {"windows.set_hints main frameless"}},
      {"window|set_ignore_cursor_events", {{"value", true}}, nullptr, {"windows.set_hints main click-through"}},
      // Without button hints a window has every button: turning one off names the others.
      {"window|set_maximizable", {{"value", false}}, nullptr, {"windows.set_hints main menu minimize close"}},
      {"window|set_resizable", {{"value", false}}, nullptr, {"windows.set_resizable main false"}},
      {"window|internal_toggle_maximize", Json::object(), nullptr, {"windows.set_maximized main true"}},
      {"window|start_resize_dragging", {{"value", "NorthEast"}}, nullptr, {"windows.start_resize main top right"}},
      {"window|start_resize_dragging", {{"value", "SouthWest"}}, nullptr, {"windows.start_resize main bottom left"}},
      {"webview|set_webview_zoom", {{"value", 1.5}}, nullptr, {"webviews.set_zoom main 1.5"}},
      {"event|listen", {{"event", "close-requested"}, {"handler", 3}}, 1, {"events.hold_close main true"}},
      {"event|listen", {{"event", "window-moved"}}, 1, {}},
      {"event|listen", {{"event", "cursor-moved"}, {"handler", 2}}, 1, {"events.watch_pointer main true"}},
      {"event|unlisten", {{"event", "cursor-moved"}, {"eventId", 1}}, nullptr, {"events.watch_pointer main false"}},
      {"event|emit", {{"event", "x"}}, nullptr, {"events.broadcast x null"}},
      {"event|emit_to", {{"target", "Any"}, {"event", "x"}, {"payload", {1}}}, nullptr, {"events.broadcast x [1]"}},
      {"event|emit_to", {{"target", "overlay"}, {"event", "x"}, {"payload", "p"}}, nullptr,
       {"events.send_to overlay x \"p\""}},
      {"process|exit", Json::object(), "replies: 0", {"process.exit 0"}},
      {"process|exit", {{"code", 3}}, "replies: 0", {"process.exit 3"}},
      {"dialog|message", {{"message", "Sure?"}, {"kind", "warning"}, {"buttons", {"Yes", "No"}}}, "Yes",
       {"dialogs.show main [Vemora] Sure? warning <Yes> <No>"}},
      {"dialog|message", {{"message", "m"}, {"title", "T"}, {"okLabel", "Fine"}}, "Fine",
       {"dialogs.show main [T] m info <Fine>"}},
      {"global-shortcut|register", {{"shortcuts", {"Ctrl+Alt+F9"}}, {"handler", 2}}, nullptr,
       {"keys.grab Control+Alt+F9"}},
      {"updater|download", {{"rid", 4}, {"onEvent", "update-progress-a1"}}, nullptr,
       {"updates.download 4 main:update-progress-a1"}},
      {"updater|download_and_install", {{"rid", 4}}, nullptr, {"updates.download_and_install 4 -"}},
      {"updater|install", {{"rid", 5}, {"onEvent", "ignored"}}, nullptr, {"updates.install 5"}},
      {"protected-store|write", {{"key", "cookie_refreshToken"}, {"value", "v"}}, nullptr,
       {"store.write cookie_refreshToken v"}},
      {"protected-store|read", {{"key", "cookie_accessToken_exp"}}, "secret", {"store.read cookie_accessToken_exp"}},
      {"profile|writable", Json::object(), true, {"profile.takes 65536"}},
  };
  for (const auto& c : cases) {
    Services s;
    EXPECT_EQ(s.answer(c.operation, c.args), c.answer) << c.operation << " " << c.args.dump();
    // Compares the whole list, so an extra or repeated port call fails the row just as a missing
    // one does.
    EXPECT_EQ(s.fake.acts, c.acts) << c.operation << " " << c.args.dump();
  }
}

// The fake holds logical values and the page gets physical ones. With the window at scale 2, its
// content corner 101,80 is answered as 202,160, its frame 802x632 as 1604x1264 and its content
// 800x600 as 1600x1200.
TEST(HostServiceRouter, QueriesAnswerInThePagesPhysicalPixels) {
  Services s;
  s.fake.windows.windows["main"].scale = 2.0;
  s.fake.windows.cursor = {1930, 5};
  // A monitor is described by its own scale, not the window's: the left one keeps 1920x1080 at 1.0
  // although the window on it is at 2.0.
  const Json left = {{"name", "left"}, {"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1080}}},
                     {"scaleFactor", 1.0}};
  // Corner and size are both multiplied by the monitor's scale: 1920 becomes 3840 and 1280x720
  // becomes 2560x1440. The physical areas therefore do not touch, although the logical ones do.
  const Json right = {{"name", "right"}, {"position", {{"x", 3840}, {"y", 0}}},
                      {"size", {{"width", 2560}, {"height", 1440}}}, {"scaleFactor", 2.0}};
  const std::vector<std::pair<std::string, Json>> cases = {
      {"window|inner_position", {{"x", 202}, {"y", 160}}},
      {"window|outer_size", {{"width", 1604}, {"height", 1264}}},
      {"window|current_monitor", left},
      {"window|available_monitors", {left, right}},
      {"window|cursor_position", {{"x", 3860}, {"y", 10}}},
      {"window|is_maximizable", true},
      {"window|is_always_on_top", false},
      {"window|theme", "light"},
      {"window|get_all_windows", {"main"}},
      {"webview|webview_size", {{"width", 1600}, {"height", 1200}}},
      {"webview|get_all_webviews", {{{"label", "main"}, {"windowLabel", "main"}}}},
      {"app|framework_version", "Qt 6.4.2"},
      {"window|scene_identifier", "error: scene_identifier is not available on this platform"},
  };
  for (const auto& [operation, expected] : cases) EXPECT_EQ(s.answer(operation, Json::object()), expected) << operation;

  // A point is physical: the right monitor covers 3840..6399 across, and nothing lies between.
  EXPECT_EQ(s.answer("window|monitor_from_point", {{"x", 1919}, {"y", 1079}}), left);
  // 1920 is the first column past the left monitor and still short of 3840, so the answer is null,
  // not an error.
  EXPECT_EQ(s.answer("window|monitor_from_point", {{"x", 1920}, {"y", 0}}), nullptr);
  // A fraction is allowed, and 6399.4 is still below the exclusive end at 3840 + 2560 = 6400.
  EXPECT_EQ(s.answer("window|monitor_from_point", {{"x", 6399.4}, {"y", 0}}), right);
  EXPECT_EQ(s.answer("window|monitor_from_point", {{"x", 6400}, {"y", 0}}), nullptr);
  // set_position takes physical pixels too, relative to the primary monitor.
  s.fake.windows.primary->geometry.corner = {-100, 0};
  // The window's scale divides the physical point, then the primary corner is added: 400 / 2 - 100
  // = 100, and 101 / 2 = 50.5 is rounded to 51.
  s.answer("window|set_position", {{"value", {{"x", 400}, {"y", 101}}}});
  EXPECT_EQ(s.fake.acts, std::vector<std::string>{"windows.move main 100,51"});
}

// The fake platform marks its steps in the text, as in clean(...) and abs(...), so an answer shows
// which string the router handed over and in what order the steps ran.
TEST(HostServiceRouter, PathsAreJoinedBeforeThePlatformCleansThem) {
  Services s;
  // join puts a slash between the parts and leaves dots and double slashes to the platform.
  // resolve drops what stands before the last absolute part: of /tmp, x, /srv and z, /srv/z
  // remains, made absolute and then cleaned. basename takes off the extension when the name ends
  // in it, so .md leaves b.txt whole. resolve_directory appends the optional path to the base
  // without a clean step.
  const std::vector<std::pair<std::pair<std::string, Json>, Json>> cases = {
      {{"path|join", {{"paths", {"a", "b/../c", "d"}}}}, "clean(a/b/../c/d)"},
      {{"path|join", {{"paths", Json::array()}}}, "clean()"},
      // An absolute part starts afresh for resolve, not for join.
      {{"path|resolve", {{"paths", {"/tmp", "x", "/srv", "z"}}}}, "clean(abs(/srv/z))"},
      {{"path|join", {{"paths", {"/tmp", "/srv"}}}}, "clean(/tmp//srv)"},
      {{"path|basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}}, "b"},
      {{"path|basename", {{"path", "/a/b.txt"}, {"ext", ".md"}}}, "b.txt"},
      {{"path|basename", {{"path", "/a/.txt"}, {"ext", ".txt"}}}, ""},
      {{"path|dirname", {{"path", "/a/b"}}}, "parent(/a/b)"},
      {{"path|resolve_directory", {{"directory", "Home"}}}, "/home/u"},
      {{"path|resolve_directory", {{"directory", "Home"}, {"path", "notes/a.txt"}}}, "/home/u/notes/a.txt"},
      {{"path|is_absolute", {{"path", "a"}}}, false},
  };
  for (const auto& [call, expected] : cases) EXPECT_EQ(s.answer(call.first, call.second), expected) << call.first;
}

TEST(HostServiceRouter, AGrabbedKeyReachesTheRegisteringWindow) {
  Services s;
  ASSERT_EQ(s.answer("global-shortcut|register", {{"shortcuts", {"Ctrl+Alt+F9"}}, {"handler", 7}}, "overlay"), nullptr);
  // Drops the keys.grab act of the registration, so the comparison below sees what the key press
  // alone did.
  s.fake.acts.clear();
  s.router.shortcuts().on_key(parse_accelerator("Ctrl+Alt+F9").value(), KeyState::Pressed);
  // The event goes to the caller that registered, with its handler 7 as the id. It carries the
  // page's spelling, Ctrl+Alt+F9, while the grab itself is recorded as Control+Alt+F9.
  EXPECT_EQ(s.fake.acts, std::vector<std::string>{
                             R"(events.send_to overlay global-shortcut {"shortcut":"Ctrl+Alt+F9","id":7,"state":"Pressed"})"});
}

namespace {

// A value of `arg` that its operation acts on without refusing it.
Json valid_value(const ContractArg& arg) {
  // Keys whose operation refuses arbitrary text need an entry here; the others get East, which is
  // also a valid resize direction. Without an entry, a valid call would end at that refusal and
  // later reads would not be reached.
  static const std::map<std::string, Json> examples = {
      {"label", "main"}, {"directory", "Home"}, {"key", "cookie_accessToken"}, {"onEvent", "update-progress-a1"},
      {"target", "main"}, {"shortcut", "Ctrl+Alt+F9"}, {"kind", "info"}};
  // Must come before the next check: "strings" also starts with "string" and would get a single
  // text instead of a list. An accelerator suits shortcuts, and as plain text it also serves paths
  // and button labels.
  if (arg.type.starts_with("strings")) return Json::array({"Ctrl+Alt+F9"});
  if (arg.type.starts_with("string")) return examples.count(arg.key) ? examples.at(arg.key) : Json("East");
  if (arg.type == "boolean") return true;
  if (arg.type.starts_with("size")) return {{"width", 10}, {"height", 20}};
  if (arg.type == "point") return {{"x", 10}, {"y", 20}};
  if (arg.type == "any") return Json::object();
  return 1;  // the numbers
}

// A value of another type than `arg`'s.
Json wrong_value(const ContractArg& arg) {
  if (arg.type.starts_with("string")) return 5;
  // A quoted 5 must not be converted: number readers are expected to refuse a string even when it
  // spells a number.
  if (arg.type == "boolean" || arg.type == "pixels" || arg.type == "number" || arg.type.starts_with("i32") ||
      arg.type == "u32")
    return "5";
  return 5;  // the objects
}

}  // namespace

// Compares the two lists as sets, in both directions: an admitted operation without a contract row
// fails, and so does a row that the allowed command set does not admit.
TEST(HostServiceContract, ListsEveryAdmittedOperationOfTheOfferedServicesAndNoOther) {
  Services s;
  std::set<std::string, std::less<>> listed, offered;
  for (const auto& [service, ops] : bridge_contract().operations) {
    EXPECT_TRUE(s.router.has_service(service)) << service;
    for (const auto& [op, args] : ops) listed.insert("plugin:" + service + "|" + op);
  }
  const AllowedCommandSet acl = make_allowed_command_set();
  for (const auto& name : acl.capabilities().front().operations) {
    // Cuts the service out of a name such as plugin:window|center: the prefix takes 7 characters
    // and the bar is at 13, so 13 - 7 = 6 characters give window.
    auto service = name.substr(7, name.find('|') - 7);
    if (s.router.has_service(service)) offered.insert(name);
  }
  EXPECT_EQ(listed, offered);
}

// Makes two good calls per row, one with the required arguments and one with all of them, then one
// call per checked argument with just that value spoilt. The rows come from the contract, so a new
// operation joins the sweep by being listed there.
TEST(HostServiceContract, EveryOperationReadsAndChecksTheArgumentsItsRowLists) {
  // A read the row does not list throws std::logic_error out of the router; a listed argument
  // that the host never reads lets a wrong value through.
  for (const auto& [service, ops] : bridge_contract().operations) {
    for (const auto& [op, args] : ops) {
      const std::string name = service + "|" + op;
      Json required = Json::object(), all = Json::object();
      for (const auto& arg : args) {
        all[arg.key] = valid_value(arg);
        // A type ending in a question mark is optional, so it goes into all but not into required.
        if (!arg.type.ends_with('?')) required[arg.key] = valid_value(arg);
      }
      for (const Json& call : {required, all}) {
        Services s;
        try {
          // The reply is not looked at, since a good call may fail or stay unanswered here, as
          // process|exit does. What counts is that no std::logic_error comes out.
          s.call(name, call);
        } catch (const std::logic_error& e) {
          ADD_FAILURE() << name << " " << call.dump() << ": " << e.what();
        }
      }
      for (const auto& arg : args) {
        if (arg.unread || arg.type == "any") continue;
        // Starts from the required arguments, so the spoilt value is the one thing to complain
        // about; an optional argument is added by the assignment.
        Json call = required;
        call[arg.key] = wrong_value(arg);
        Services s;
        try {
          std::string answer = s.answer(name, call).dump();
          // The refusal has to name the key. The common wrapper does so, and the protected store's
          // own texts do it in passing: "read expects a text key", "write expects a text value".
          EXPECT_NE(answer.find(arg.key), std::string::npos) << name << " " << call.dump() << ": " << answer;
        } catch (const std::logic_error& e) {
          ADD_FAILURE() << name << " " << call.dump() << ": " << e.what();
        }
      }
    }
  }
}
