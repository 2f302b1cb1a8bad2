/*
 * Checks the texts that register the program as a URL scheme handler on Linux desktops: the quoted
 * program path, the desktop entry that holds it, and the defaults list that names the entry. The
 * functions take and return text, so no file is touched.
 */
#include <gtest/gtest.h>

#include "core/shell/url_scheme_files.h"

using namespace vemora;

TEST(DesktopExecArgument, QuotesAndEscapesAsDesktopEntriesRequire) {
  struct Case {
    const char* path;
    const char* exec;
  };
  // Two layers of escaping apply. The quoted argument puts a backslash before quotes, dollars,
  // backticks and backslashes, then the entry's string value doubles each backslash, so one
  // backslash in the path ends up as four. A percent sign is doubled because it starts a field
  // code such as %u.
  const Case cases[] = {
      {"/opt/vemora/vemora", R"("/opt/vemora/vemora")"},
      {"/home/a b/vemora", R"("/home/a b/vemora")"},
      {"/x/\"q\"/v", R"("/x/\\"q\\"/v")"},
      {"/x/$HOME/v", R"("/x/\\$HOME/v")"},
      {"/x/back\\slash", R"("/x/back\\\\slash")"},
      {"/x/100%/v", R"("/x/100%%/v")"},
      {"/x/`id`/v", R"("/x/\\`id\\`/v")"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.exec) << c.path;
}

TEST(UrlHandlerDesktopEntry, PassesTheUrlToTheQuotedProgram) {
  auto entry = url_handler_desktop_entry("Vemora", "/opt/v m/vemora", "vemora");
  // The %u stays outside the quotes, since a field code inside a quoted argument is not dependably
  // expanded.
  EXPECT_NE(entry.find("Exec=\"/opt/v m/vemora\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/vemora;\n"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // entry begins with its group header.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
}

TEST(MergeSchemeDefault, KeepsEveryOtherEntry) {
  const std::string d = "com.dunsworrel.vemora.desktop";
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // A new line goes after the group's last entry, before the blank line that separates the next
  // group.
  const std::vector<Case> cases = {
      {"empty file", "", "[Default Applications]\nx-scheme-handler/vemora=" + d + "\n"},
      {"other defaults kept",
       "[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n",
       "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/vemora=" + d +
           "\n\n[Added Associations]\nimage/png=eog.desktop;\n"},
      {"old handler replaced in place",
       "[Default Applications]\nx-scheme-handler/vemora=old.desktop\ntext/html=firefox.desktop\n",
       "[Default Applications]\nx-scheme-handler/vemora=" + d + "\ntext/html=firefox.desktop\n"},
      {"no defaults group yet", "[Added Associations]\nimage/png=eog.desktop;\n",
       "[Added Associations]\nimage/png=eog.desktop;\n\n[Default Applications]\nx-scheme-handler/vemora=" + d + "\n"},
      {"same key in another group untouched",
       "[Added Associations]\nx-scheme-handler/vemora=other.desktop;\n",
       "[Added Associations]\nx-scheme-handler/vemora=other.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/vemora=" + d + "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(merge_scheme_default(c.before, "vemora", d), c.after) << c.what;
    // Already right: merging again changes nothing, so nothing needs writing.
    EXPECT_EQ(merge_scheme_default(c.after, "vemora", d), c.after) << c.what;
  }
}
