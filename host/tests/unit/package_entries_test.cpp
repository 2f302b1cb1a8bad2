// Table rows name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <gtest/gtest.h>

#include "core/update/package_entries.h"

using namespace vemora;

// Empty and "." parts are dropped, so the folder itself becomes an empty path, which is still a
// valid result. Two dots inside a longer name, as in "..a", are ordinary characters.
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
  // Only the limit for a single file plays a part here: 1000 bytes pass and 1001 are refused. Each
  // entry is judged alone, with no totals carried between calls.
  UnpackLimits limits{1000, 10000, 10};
  using K = PackageEntryKind;
  // A symlink's target is read from the link's own folder and may climb only as far as the
  // package's top: "lib/up" is one folder deep, so "../vemora" stays inside, while "../../x" from
  // "lib/link" leaves. A ".." is accepted only ahead of the first name, with "." not counting as
  // one. A hard link's target is read from the top of the package, so "../x" is refused at any
  // depth.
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
    // The reason is matched as a part of the message, so wording around it may change.
    if (std::string(c.reason).empty()) {
      EXPECT_FALSE(refusal) << c.entry.path << ": " << refusal.value_or("");
    } else {
      // Stops the test here if there is no refusal, because the next line dereferences it.
      ASSERT_TRUE(refusal) << c.entry.path << " -> " << c.entry.link_target;
      EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
    }
  }
}

// Each case is a whole package: the last entry is refused with the reason, or all are admitted.
TEST(PackageEntries, EntriesAreCheckedAgainstTheOnesBeforeThem) {
  // At most 1000 bytes in one file, 1500 in all and 4 entries. Two files of 800 each pass alone
  // but make 1600 together, and the fifth one-byte file breaks the entry limit.
  UnpackLimits limits{1000, 1500, 4};
  using K = PackageEntryKind;
  const PackageEntry program{"vemora", K::File, 800, ""};
  // Names are compared after normalising, so "./lib" collides with "lib". A folder may be
  // repeated, but a path may not change its kind. A hard link counts as a file for later hard
  // links, while one to a symlink is refused: "../../.." stays inside from a/b/c, yet the same
  // link placed at the top as "escape" would climb three folders out.
  struct Case {
    const char* what;
    std::vector<PackageEntry> entries;
    const char* reason;  // empty: every entry is admitted
  } cases[] = {
      {"a hard link to an earlier file", {program, {"./copy", K::Hardlink, std::nullopt, "vemora"}}, ""},
      {"a hard link to a hard link", {program, {"copy", K::Hardlink, std::nullopt, "vemora"}, {"again", K::Hardlink, std::nullopt, "./copy"}}, ""},
      {"a folder twice", {{"lib", K::Directory}, {"./lib/", K::Directory}, program}, ""},
      {"a hard link to an allowed link",
       {program, {"a/b/c/up3", K::Symlink, std::nullopt, "../../.."}, {"escape", K::Hardlink, std::nullopt, "a/b/c/up3"}},
       "hard link to something other than an earlier file"},
      {"a hard link to a folder", {{"lib", K::Directory}, {"lib2", K::Hardlink, std::nullopt, "lib"}},
       "hard link to something other than an earlier file"},
      {"a hard link ahead of its file", {{"early", K::Hardlink, std::nullopt, "later"}},
       "hard link to something other than an earlier file"},
      {"a file over a link", {{"lib", K::Symlink, std::nullopt, "sub"}, {"./lib", K::File, 1}}, "holds lib twice"},
      {"a folder over a file", {program, {"vemora", K::Directory}}, "holds vemora twice"},
      {"too many bytes in all", {program, {"more", K::File, 800}}, "unpacks to more than the limit"},
      {"too many entries", {{"a", K::File, 1}, {"b", K::File, 1}, {"c", K::File, 1}, {"d", K::File, 1}, {"e", K::File, 1}},
       "more entries than the limit"},
      {"an entry refused on its own", {program, {"../x", K::File, 1}}, "\"..\""},
  };
  for (const auto& c : cases) {
    // A new check for each case, since it remembers the paths and totals of the entries it has
    // seen.
    PackageEntryCheck check(limits);
    std::optional<std::string> refusal;
    // Stops at the first refusal, so the index inside still tells which entry caused it.
    for (std::size_t i = 0; i < c.entries.size() && !refusal; ++i) {
      auto admitted = check.admit(c.entries[i]);
      if (!admitted) {
        refusal = admitted.error();
        // A refusal before the last entry means the setup entries were rejected, and the case
        // would not be testing what its name says.
        EXPECT_EQ(i + 1, c.entries.size()) << c.what << ": refused early: " << *refusal;
      }
    }
    if (std::string(c.reason).empty()) {
      EXPECT_FALSE(refusal) << c.what << ": " << refusal.value_or("");
    } else {
      ASSERT_TRUE(refusal) << c.what;
      // The message is searched for the path in its normalised form: the entry "./lib" is reported
      // as "holds lib twice".
      EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.what << ": " << *refusal;
    }
  }
}
