/*
 * Tests shortcuts from their text to the events a page receives. A text is parsed into a key with
 * modifiers, and its canonical form makes different spellings the same combination for the
 * grabber. Register and unregister calls go through the operations object, which reserves
 * combinations with a fake grabber and remembers the window, handler and spelling of each. Key
 * events are then fed in directly, and the recorded messages show who was told.
 */
#include <gtest/gtest.h>

#include "base/accelerator.h"
#include "core/commands/arg_reader.h"
#include "core/services/shortcut_operations.h"
#include "tests/fakes/fake_key_grabber.h"

using namespace vemora;

namespace {

// Folds success and failure into one string, so that a table of cases can compare either with a
// single check.
std::string parsed(std::string_view text) {
  auto a = parse_accelerator(text);
  return a ? canonical_text(a.value()) : "error: " + a.error();
}

// For texts known to be valid; a refused text has no value to take.
Accelerator key(std::string_view text) { return parse_accelerator(text).value(); }

// The page events of shortcuts, as "window shortcut id state".
struct RecordingEvents : PageEvents {
  std::vector<std::string> sent;
  // Records nothing, so a shortcut event sent to all windows instead of its own would show up as a
  // missing message.
  void broadcast(std::string_view, const Json&) override {}
  void send_to(const std::string& label, std::string_view, const Json& payload) override {
    sent.push_back(label + " " + payload["shortcut"].get<std::string>() + " " +
                   std::to_string(payload["id"].get<std::uint32_t>()) + " " + payload["state"].get<std::string>());
  }
  void hold_close(const std::string&, bool) override {}
  void watch_pointer(const std::string&, bool) override {}
};

// The operations with a fake grabber, as the page of window "main" calls them.
struct Shortcuts {
  // The grabber and the events must stay above ops, because members are initialised in declaration
  // order and ops is built from both.
  FakeKeyGrabber grabber;
  RecordingEvents events;
  ShortcutOperations ops{grabber, events};

  // The one answer of a handled call; a refused argument is thrown, and the router answers it.
  Reply call(std::string_view op, const Json& args, const std::string& window = "main") {
    // Collects the answers instead of keeping the last one, so that a call which answers twice or
    // not at all turns into an error text that no successful case matches.
    std::vector<Reply> replies;
    bool handled = false;
    try {
      handled = ops.call(op, args, window, [&](Reply r) { replies.push_back(std::move(r)); });
    } catch (const ArgumentError& e) {
      return Reply::error(e.what());
    }
    if (!handled || replies.size() != 1) return Reply::error("handled " + std::to_string(handled) + ", answers " +
                                                             std::to_string(replies.size()));
    return replies[0];
  }
  // The trailing underscore is needed because register is a reserved word in C++.
  Reply register_(std::vector<std::string> shortcuts, std::uint32_t handler, const std::string& window = "main") {
    return call("register", {{"shortcuts", shortcuts}, {"handler", handler}}, window);
  }
  // A refusal comes back as a JSON string, which equals neither true nor false, so an error cannot
  // pass for "not registered".
  Json is_registered(const std::string& shortcut) {
    Reply r = call("is_registered", {{"shortcut", shortcut}});
    return r.ok ? r.body.json() : Json("error: " + r.error_message());
  }
  std::vector<std::string> key_event(std::string_view combination, KeyState state) {
    // Cleared first, so the result holds only what this one key event caused.
    events.sent.clear();
    ops.on_key(key(combination), state);
    return events.sent;
  }
};

using Events = std::vector<std::string>;

}  // namespace

// Letter case and spaces around "+" do not matter, and modifiers come out in a fixed order: "shift
// + control + 0" gives Control+Shift+Digit0. Command alone means Super, while CommandOrControl is
// expected to give Control here.
TEST(Accelerator, ParsesTheNamesDesktopFrameworksAccept) {
  const std::pair<const char*, const char*> cases[] = {
      {"CommandOrControl+Shift+0", "Control+Shift+Digit0"},
      {"CmdOrCtrl+Shift+Digit0", "Control+Shift+Digit0"},
      {"shift + control + 0", "Control+Shift+Digit0"},
      {"Ctrl+Alt+F1", "Control+Alt+F1"},
      {"Super+A", "Super+KeyA"},
      {"Meta+a", "Super+KeyA"},
      {"Command+KeyA", "Super+KeyA"},
      {"Shift+Space", "Shift+Space"},
      {"Option+AltGr+Up", "Alt+AltGr+ArrowUp"},
      {"Alt+Return", "Alt+Enter"},
      {"Ctrl+Esc", "Control+Escape"},
      {"BracketRight", "BracketRight"},
      {"]", "BracketRight"},
      {"Ctrl+-", "Control+Minus"},
      {"Ctrl+Num5", "Control+Numpad5"},
      {"F24", "F24"},
      {"VolumeUp", "AudioVolumeUp"},
  };
  for (auto [text, canonical] : cases) EXPECT_EQ(parsed(text), canonical) << text;
}

// The last part has to be the key and those before it modifiers, which decides the message: "A"
// before the end is a known key in the wrong place, "Hyper" an unknown modifier. Since "+"
// separates parts, "Ctrl++A" has an empty one in the middle.
TEST(Accelerator, RefusesTextsThatNameNoSingleKnownKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid shortcut \"\": it is empty"},
      {"  ", "invalid shortcut \"  \": it is empty"},
      {"Ctrl+Shift", "invalid shortcut \"Ctrl+Shift\": it names no key"},
      {"Ctrl++A", "invalid shortcut \"Ctrl++A\": it has an empty part"},
      {"Ctrl+", "invalid shortcut \"Ctrl+\": it has an empty part"},
      {"A+Ctrl", "invalid shortcut \"A+Ctrl\": the key \"A\" must come last"},
      {"A+B", "invalid shortcut \"A+B\": the key \"A\" must come last"},
      {"Hyper+A", "invalid shortcut \"Hyper+A\": unknown modifier \"Hyper\""},
      {"Ctrl+F25", "invalid shortcut \"Ctrl+F25\": unknown key \"F25\""},
      {"Ctrl+)", "invalid shortcut \"Ctrl+)\": unknown key \")\""},
  };
  for (auto [text, error] : cases) EXPECT_EQ(parsed(text), std::string("error: ") + error) << text;
}

// Canonical names have to parse to themselves; otherwise a combination written in canonical form
// would not match its own registration.
TEST(Accelerator, EveryKeyCodeNamesItself) {
  for (auto code : shortcut_key_codes()) EXPECT_EQ(parsed(code), std::string(code));
}

TEST(GlobalShortcuts, RegisterAndUnregisterWhateverTheSpelling) {
  Shortcuts s;
  EXPECT_EQ(s.is_registered("CommandOrControl+Shift+0"), false);
  EXPECT_TRUE(s.register_({"CommandOrControl+Shift+0"}, 7).ok);
  // The grabber sees the canonical form, not the page's spelling, which is why another spelling
  // finds the same entry.
  EXPECT_EQ(s.grabber.grabbed, std::set<std::string>{"Control+Shift+Digit0"});
  EXPECT_EQ(s.is_registered("Ctrl+Shift+Digit0"), true);

  Reply again = s.register_({"Shift+Ctrl+0"}, 8);
  EXPECT_EQ(again.error_message(), "shortcut \"Shift+Ctrl+0\" is already registered");
  // The refused second attempt changed nothing. The message carries handler 7 and the spelling
  // used at registration, although the key event was written differently.
  EXPECT_EQ(s.key_event("Control+Shift+0", KeyState::Pressed), Events{"main CommandOrControl+Shift+0 7 Pressed"});

  EXPECT_TRUE(s.call("unregister", {{"shortcuts", {"Control+Shift+0"}}}).ok);
  EXPECT_EQ(s.is_registered("CommandOrControl+Shift+0"), false);
  EXPECT_TRUE(s.grabber.grabbed.empty());
  EXPECT_EQ(s.call("unregister", {{"shortcuts", {"Control+Shift+0"}}}).error_message(),
            "shortcut \"Control+Shift+0\" is not registered");
}

// A list is registered as a whole or not at all. In each case Ctrl+A is acceptable by itself, yet
// it must be neither registered nor grabbed once its neighbour is refused.
TEST(GlobalShortcuts, AFailedListLeavesNothingRegistered) {
  struct Case {
    const char* name;
    std::vector<std::string> shortcuts;
    const char* refused;  // canonical combination the system will not give, or ""
    const char* error;
  };
  const Case cases[] = {
      {"invalid second", {"Ctrl+A", "Ctrl+Nope"}, "", "invalid shortcut \"Ctrl+Nope\": unknown key \"Nope\""},
      {"same twice", {"Ctrl+A", "Control+KeyA"}, "", "shortcut \"Control+KeyA\" is already registered"},
      {"taken elsewhere", {"Ctrl+A", "Alt+F4"}, "Alt+F4",
       "could not register shortcut \"Alt+F4\": another program has grabbed it"},
  };
  for (const auto& c : cases) {
    Shortcuts s;
    // An empty text starts with its terminating NUL, so this skips the cases in which the system
    // refuses nothing. The refusal is keyed by the canonical combination.
    if (*c.refused) s.grabber.refuse[c.refused] = "another program has grabbed it";
    EXPECT_EQ(s.register_(c.shortcuts, 1).error_message(), c.error) << c.name;
    EXPECT_EQ(s.is_registered("Ctrl+A"), false) << c.name;
    EXPECT_TRUE(s.grabber.grabbed.empty()) << c.name;
  }
}

TEST(GlobalShortcuts, UnregisterIsAllOrNothingAndUnregisterAllClears) {
  Shortcuts s;
  ASSERT_TRUE(s.register_({"Ctrl+A", "Ctrl+B"}, 1).ok);
  // Ctrl+C was never registered, and its failure must leave Ctrl+A in place although that one
  // comes first in the list.
  EXPECT_EQ(s.call("unregister", {{"shortcuts", {"Ctrl+A", "Ctrl+C"}}}).error_message(),
            "shortcut \"Ctrl+C\" is not registered");
  EXPECT_EQ(s.is_registered("Ctrl+A"), true);
  // A text that does not parse gets the parser's message rather than "is not registered". "Bad" is
  // not the last part, so it is judged as a modifier.
  EXPECT_EQ(s.call("unregister", {{"shortcuts", {"Ctrl+Bad+A"}}}).error_message(),
            "invalid shortcut \"Ctrl+Bad+A\": unknown modifier \"Bad\"");

  EXPECT_TRUE(s.call("unregister_all", Json::object()).ok);
  EXPECT_EQ(s.is_registered("Ctrl+A"), false);
  EXPECT_EQ(s.is_registered("Ctrl+B"), false);
  EXPECT_TRUE(s.grabber.grabbed.empty());
  EXPECT_TRUE(s.register_({"Ctrl+A"}, 2).ok) << "a cleared shortcut can be registered again";
}

// Each message names the argument at fault and what was expected. In the cases with a missing or
// negative handler the shortcut itself is valid, so the empty grabber shows that nothing is
// reserved before all arguments have been read.
TEST(GlobalShortcuts, ArgumentsAreCheckedBeforeAnythingIsRegistered) {
  const std::tuple<const char*, Json, const char*> cases[] = {
      {"register", {{"handler", 1}}, "invalid args `shortcuts` for command `register`: command register missing required key shortcuts"},
      {"register", {{"shortcuts", "Ctrl+A"}, {"handler", 1}},
       "invalid args `shortcuts` for command `register`: invalid type: string \"Ctrl+A\", expected a sequence"},
      {"register", {{"shortcuts", {1}}, {"handler", 1}},
       "invalid args `shortcuts` for command `register`: invalid type: integer `1`, expected a string"},
      {"register", {{"shortcuts", {"Ctrl+A"}}},
       "invalid args `handler` for command `register`: command register missing required key handler"},
      {"register", {{"shortcuts", {"Ctrl+A"}}, {"handler", -1}},
       "invalid args `handler` for command `register`: invalid value: integer `-1`, expected u32"},
      {"is_registered", {{"shortcut", 5}},
       "invalid args `shortcut` for command `is_registered`: invalid type: integer `5`, expected a string"},
      {"unregister", Json::object(),
       "invalid args `shortcuts` for command `unregister`: command unregister missing required key shortcuts"},
      // Left to the router, which answers "unknown global-shortcut operation grab_everything".
      {"grab_everything", Json::object(), "handled 0, answers 0"},
  };
  for (const auto& [op, args, error] : cases) {
    Shortcuts s;
    EXPECT_EQ(s.call(op, args).error_message(), error) << op << " " << args.dump();
    EXPECT_TRUE(s.grabber.grabbed.empty());
  }
}

// A press is remembered until its key is released. Repeats in between send nothing, and the
// release goes to the shortcut that was pressed, whatever modifiers are still down.
TEST(GlobalShortcuts, KeyStatesReachTheRegisteringWindowOncePerPress) {
  Shortcuts s;
  ASSERT_TRUE(s.register_({"CommandOrControl+Shift+0"}, 7, "main").ok);
  // Shift+0 belongs to the other window on purpose. When Control is let go first, the release
  // arrives as Shift+0, and it must still reach "main" with handler 7 rather than this
  // registration.
  ASSERT_TRUE(s.register_({"Shift+0", "BracketRight"}, 9, "other").ok);

  EXPECT_EQ(s.key_event("Ctrl+Shift+0", KeyState::Pressed), Events{"main CommandOrControl+Shift+0 7 Pressed"});
  EXPECT_EQ(s.key_event("Ctrl+Shift+0", KeyState::Pressed), Events{}) << "a repeating key is one press";
  // The user let go of Control first: the release still ends the press.
  EXPECT_EQ(s.key_event("Shift+0", KeyState::Released), Events{"main CommandOrControl+Shift+0 7 Released"});
  // The earlier release ended the press, so a second one for the same key has no shortcut left to
  // report.
  EXPECT_EQ(s.key_event("0", KeyState::Released), Events{}) << "nothing is held any more";

  EXPECT_EQ(s.key_event("Alt+0", KeyState::Pressed), Events{}) << "other modifiers are another combination";
  EXPECT_EQ(s.key_event("]", KeyState::Pressed), Events{"other BracketRight 9 Pressed"});
  EXPECT_EQ(s.key_event("]", KeyState::Released), Events{"other BracketRight 9 Released"});

  // Once unregistered, the combination sends nothing even if a key event for it still arrives.
  ASSERT_TRUE(s.call("unregister", {{"shortcuts", {"BracketRight"}}}).ok);
  EXPECT_EQ(s.key_event("]", KeyState::Pressed), Events{});
}
