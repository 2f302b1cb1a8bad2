/*
 * Binds the shell commands to a recording browser and a settable cursor, then calls them through
 * CommandBodies as a caller would. The replies are checked together with what reached the browser.
 */
#include <gtest/gtest.h>

#include "core/shell/shell_commands.h"

using namespace vemora;

namespace {

class RecordingBrowser : public BrowserLauncher {
 public:
  std::vector<std::string> opened;
  // Leaves the failure callback uncalled, so these tests cover launches that do not report an
  // error.
  void open(const std::string& url, Failed) override { opened.push_back(url); }
};

class FixedCursor : public CursorReader {
 public:
  std::optional<std::pair<std::int32_t, std::int32_t>> at;
  std::optional<std::pair<std::int32_t, std::int32_t>> cursor_position() override { return at; }
};

}  // namespace

TEST(OpenExternalUrl, OpensOnlyWebAddressesAndAlwaysAnswersNull) {
  struct Case {
    const char* url;
    bool opens;
  };
  // The scheme matches in any case, but a host is required and a space anywhere refuses the
  // address, even a leading one.
  const Case cases[] = {
      {"https://a.test", true},        {"HTTPS://a.test", true},          {"http://a.test/x?y#z", true},
      {"HtTp://a.test", true},         {"file:///etc/passwd", false},     {"javascript:x", false},
      {"not a url", false},            {"", false},                       {"https:", false},
      {"https:///nohost", false},      {"mailto:a@b.test", false},        {"https://a.test/a b", false},
      {"vemora://open", false},        {" https://a.test", false},
  };
  for (const auto& c : cases) {
    RecordingBrowser browser;
    FixedCursor cursor;
    CommandBodies bodies;
    bind_shell_commands(bodies, cursor, nullptr, browser, make_app_config());
    auto reply = bodies.open_external_url(c.url);
    // A refused address gets the same successful null reply as an opened one, so the browser's
    // list is what tells them apart.
    EXPECT_TRUE(reply.ok && reply.body.is_json() && reply.body.json().is_null()) << c.url;
    EXPECT_EQ(browser.opened.size(), c.opens ? 1u : 0u) << c.url;
    if (c.opens) EXPECT_EQ(browser.opened[0], c.url);
  }
}

TEST(CursorPosition, AnswersTwoIntegersOrTheFailureText) {
  RecordingBrowser browser;
  FixedCursor cursor;
  CommandBodies bodies;
  bind_shell_commands(bodies, cursor, nullptr, browser, make_app_config());
  // Negative coordinates must pass through unchanged; they are not a sign of failure. An empty
  // optional is.
  cursor.at = std::pair{-1280, -5};
  EXPECT_EQ(bodies.get_cursor_position().body.json(), Json::array({-1280, -5}));
  cursor.at.reset();
  EXPECT_EQ(bodies.get_cursor_position().error_message(), "Failed to get cursor position");
  EXPECT_EQ(bodies.get_app_channel().body.text(), "stable");
}
