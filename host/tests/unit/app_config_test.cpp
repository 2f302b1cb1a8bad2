/*
 * Pins the built-in configuration and the set of operations the page may call. The configuration
 * tests build a fresh value with make_app_config and compare its window, updater and icon settings
 * with literals. The command set tests go from the finished set down to the two helpers,
 * operations_of for the JSON table and window_pattern_matches for window labels. A deliberate
 * change to a pinned setting or operation has to be made here as well.
 */
#include <gtest/gtest.h>

#include "core/config/allowed_command_set.h"
#include "core/config/app_config.h"

using namespace vemora;

TEST(AppConfig, OneHiddenFramelessMainWindow) {
  auto config = make_app_config();
  EXPECT_EQ(config.identifier, "com.dunsworrel.vemora");
  EXPECT_EQ(config.version, "0.7.0");
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Vemora");
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.shadow);
  EXPECT_EQ(w.width, 1000);
  EXPECT_EQ(w.height, 480);
  EXPECT_EQ(w.min_width, 800);
  EXPECT_EQ(w.min_height, 270);
  EXPECT_FALSE(w.max_width.has_value());
}

TEST(AppConfig, UpdaterSettingsAndChannel) {
  auto config = make_app_config();
  auto endpoint = config.plugins["updater"]["endpoints"][0].get<std::string>();
  EXPECT_TRUE(endpoint.ends_with("/storage/v1/object/public/updates/vemora/{{target}}/latest.json")) << endpoint;
  EXPECT_EQ(config.plugins["updater"]["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(config.plugins["deep-link"]["desktop"]["schemes"], Json::array({"vemora"}));
  EXPECT_EQ(app_channel(config), "stable");
  // app_channel reads the endpoint of the config it is given, so editing the path from
  // updates/vemora/ to updates/vemora-beta/ turns stable into beta.
  config.plugins["updater"]["endpoints"][0] = "https://h/storage/v1/object/public/updates/vemora-beta/x.json";
  EXPECT_EQ(app_channel(config), "beta");
}

TEST(AppConfig, DefaultIconIsThirtyTwoSquareRgba) {
  auto icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  // 32 x 32 pixels at 4 bytes each make 4096, so the size also confirms the height.
  EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(AllowedCommandSet, AdmitsExactlyTheProgramsOperationsForMain) {
  auto set = make_allowed_command_set();
  ASSERT_EQ(set.capabilities().size(), 1u);
  // Adding or removing an operation changes this total, even one that the table below does not
  // list.
  EXPECT_EQ(set.capabilities()[0].operations.size(), 124u);
  struct Case {
    const char* operation;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"plugin:window|show", false},          {"plugin:window|hide", false},
      {"plugin:window|set_focus", false},     {"plugin:window|unminimize", false},
      {"plugin:window|set_fullscreen", false}, {"plugin:window|set_title", false},
      {"plugin:window|set_always_on_top", true}, {"plugin:window|set_decorations", true},
      {"plugin:window|set_size", true},       {"plugin:window|set_position", true},
      {"plugin:window|start_dragging", true}, {"plugin:window|set_ignore_cursor_events", true},
      {"plugin:process|restart", true},       {"plugin:process|exit", true},
      {"plugin:dialog|message", true},        {"plugin:dialog|confirm", false},
      {"plugin:dialog|open", false},          {"plugin:deep-link|get_current", false},
      {"plugin:global-shortcut|register", true}, {"plugin:updater|download_and_install", true},
      {"plugin:event|listen", true},          {"plugin:app|version", true},
      {"plugin:protected-store|read", true},  {"plugin:protected-store|write", true},
      {"plugin:protected-store|remove", true}, {"plugin:protected-store|list", false},
      {"plugin:profile|writable", true},      {"plugin:profile|clear", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set.admits("main", c.operation), c.admitted) << c.operation;
    // An operation admitted for main is still refused for another window label.
    EXPECT_FALSE(set.admits("other", c.operation)) << c.operation;
  }
}

TEST(AllowedCommandSet, ATableOfAnotherShapeIsRefused) {
  // The plugin name and the entry are joined, so dialog and message give plugin:dialog|message; an
  // empty list is valid and adds nothing.
  EXPECT_EQ(operations_of(R"({"dialog": ["message"], "event": []})"),
            (std::set<std::string, std::less<>>{"plugin:dialog|message"}));
  // In turn: an array at the top, a string where a list belongs, a number inside a list, and JSON
  // that is cut short.
  for (const char* table : {R"(["window"])", R"({"window": "close"})", R"({"window": ["close", 1]})", R"({"window": [)"})
    EXPECT_ANY_THROW(operations_of(table)) << table;
}

TEST(AllowedCommandSet, WindowPatterns) {
  EXPECT_TRUE(window_pattern_matches("main", "main"));
  // Without a star the whole label has to be equal; a shared beginning is not enough.
  EXPECT_FALSE(window_pattern_matches("main", "main2"));
  EXPECT_TRUE(window_pattern_matches("ma*", "main"));
  // The star may stand for nothing at all, so it matches even an empty label.
  EXPECT_TRUE(window_pattern_matches("*", ""));
  EXPECT_FALSE(window_pattern_matches("*x", "main"));
}
