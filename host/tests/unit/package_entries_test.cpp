#include <gtest/gtest.h>

#include "core/update/package_entries.h"

using namespace vemora;

TEST(PackageEntries, NamesInsideTheFolderAreNormalised) {
  struct Case {
    const char* path;
    const char* normalised;
  } cases[] = {{"vemora", "vemora"}, {"./vemora", "vemora"}, {"./lib//x.so", "lib/x.so"}, {"./", ""}, {".", ""},
               {"a/./b/", "a/b"}, {"..a/b..", "..a/b.."}};
  for (const auto& c : cases) {
    auto path = package_entry_path(c.path);
    ASSERT_TRUE(path) << c.path << ": " << path.error();
    EXPECT_EQ(path.value(), c.normalised);
  }
}

TEST(PackageEntries, HostileEntriesAreRefused) {
  UnpackLimits limits{1000, 10000, 10};
  using K = PackageEntryKind;
  struct Case {
    PackageEntry entry;
    const char* reason;  // empty: accepted
  } cases[] = {
      {{"vemora", K::File, 1000, ""}, ""},
      {{"lib", K::Directory, std::nullopt, ""}, ""},
      {{"lib/libx.so", K::Symlink, std::nullopt, "libx.so.1"}, ""},
      {{"lib/up", K::Symlink, std::nullopt, "../vemora"}, ""},
      {{"lib/deep", K::Symlink, std::nullopt, "./../lib/./libx.so"}, ""},
      {{"copy", K::Hardlink, std::nullopt, "./vemora"}, ""},
      {{"/etc/passwd", K::File, 1, ""}, "absolute path"},
      {{"../outside", K::File, 1, ""}, "\"..\""},
      {{"lib/../../outside", K::Directory, std::nullopt, ""}, "\"..\""},
      {{"a\nb", K::File, 1, ""}, "unusual name"},
      {{"a\\..\\b", K::File, 1, ""}, "unusual name"},
      {{"", K::File, 1, ""}, "without a name"},
      {{"link", K::Symlink, std::nullopt, "/etc/passwd"}, "points out"},
      {{"link", K::Symlink, std::nullopt, ".."}, "points out"},
      {{"lib/link", K::Symlink, std::nullopt, "../../x"}, "points out"},
      {{"link", K::Symlink, std::nullopt, "other/../../x"}, "points out"},
      {{"link", K::Symlink, std::nullopt, "dot/.."}, "points out"},
      // "dot" may be a link to "..": a ".." after a name could climb out whatever the depth.
      {{"lib/a/link", K::Symlink, std::nullopt, "dot/../x"}, "points out"},
      {{"link", K::Symlink, std::nullopt, ""}, "points out"},
      {{"hard", K::Hardlink, std::nullopt, "/etc/shadow"}, "hard link out"},
      {{"hard", K::Hardlink, std::nullopt, "../x"}, "hard link out"},
      {{"dev/sda", K::Special, std::nullopt, ""}, "device"},
      {{"big", K::File, 1001, ""}, "larger than the limit"},
  };
  for (const auto& c : cases) {
    auto refusal = package_entry_refusal(c.entry, limits);
    if (std::string(c.reason).empty()) {
      EXPECT_FALSE(refusal) << c.entry.path << ": " << refusal.value_or("");
    } else {
      ASSERT_TRUE(refusal) << c.entry.path << " -> " << c.entry.link_target;
      EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
    }
  }
}
