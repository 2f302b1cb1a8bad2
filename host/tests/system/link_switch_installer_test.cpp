// Table rows name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <set>

#include "linux/link_switch_installer.h"
#include "minisign_tool.h"
#include "package_archive.h"

using namespace vemora;
using namespace vemora::testing;

namespace {

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

std::string link_of(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

mode_t mode_of(const std::string& path) {
  struct stat st{};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

// An installation of 0.7.0 at ROOT, with a folder ROOT/outside that no package may reach.
struct Installation {
  std::string root = temp_folder();
  Installation() {
    std::system(("mkdir -p '" + root + "/versions/0.7.0' '" + root + "/outside' && printf old > '" + root +
                 "/versions/0.7.0/vemora' && chmod 755 '" + root + "/versions/0.7.0/vemora' && ln -s versions/0.7.0 '" +
                 root + "/current'")
                    .c_str());
  }
  ~Installation() { std::system(("rm -rf '" + root + "'").c_str()); }
  InstallationLayout layout() const { return {root, "vemora"}; }

  void expect_untouched(const std::string& what) const {
    EXPECT_EQ(link_of(root + "/current"), "versions/0.7.0") << what;
    EXPECT_EQ(names_in(root + "/versions"), std::set<std::string>{"0.7.0"}) << what;
    EXPECT_EQ(names_in(root + "/versions/0.7.0"), std::set<std::string>{"vemora"}) << what;
    EXPECT_EQ(read_text(root + "/versions/0.7.0/vemora"), "old") << what;
    EXPECT_TRUE(names_in(root + "/outside").empty()) << what;
    EXPECT_EQ(names_in(root), (std::set<std::string>{"current", "outside", "versions"})) << what;
  }
};

TarEntry program(const std::string& content = "#!/bin/sh\necho new\n") {
  return {"./vemora", AE_IFREG, content, "", false, 0755};
}

}  // namespace

TEST(LinkSwitchInstaller, InstallsBesideTheRunningOneAndSwitchesTheLink) {
  Installation inst;
  LinkSwitchInstaller installer(inst.layout());
  auto package = tar_gz({
      {"./", AE_IFDIR, "", "", false, 0755},
      {"./vemora", AE_IFREG, "new program", "", false, 04777},
      {"./lib/libx.so.1", AE_IFREG, "library", "", false, 0666},
      {"./lib/libx.so", AE_IFLNK, "", "libx.so.1"},
      {"./lib/up", AE_IFLNK, "", "../vemora"},
      {"./share/copy", AE_IFREG, "", "vemora", true},
  });
  ASSERT_EQ(installer.install(package, "0.8.0"), std::nullopt);
  EXPECT_EQ(link_of(inst.root + "/current"), "versions/0.8.0");
  EXPECT_EQ(link_of(inst.root + "/previous"), "versions/0.7.0");
  EXPECT_EQ(read_text(inst.root + "/current/vemora"), "new program");
  EXPECT_EQ(read_text(inst.root + "/current/lib/libx.so"), "library");
  EXPECT_EQ(read_text(inst.root + "/current/lib/up"), "new program");
  EXPECT_EQ(read_text(inst.root + "/current/share/copy"), "new program");
  // No set-id bits, nothing writable by others, and the folder is ours alone.
  EXPECT_EQ(mode_of(inst.root + "/versions/0.8.0/vemora") & 07777, 0755u);
  EXPECT_EQ(mode_of(inst.root + "/versions/0.8.0/lib/libx.so.1") & 07777, 0644u);
  EXPECT_EQ(mode_of(inst.root + "/versions/0.8.0") & 0777, 0700u);
  EXPECT_EQ(read_text(inst.root + "/versions/0.7.0/vemora"), "old");

  // The same release again takes a folder of its own: the one in use stays as it is.
  ASSERT_EQ(installer.install(tar_gz({program("again")}), "0.8.0"), std::nullopt);
  EXPECT_EQ(link_of(inst.root + "/current"), "versions/0.8.0-2");
  EXPECT_EQ(link_of(inst.root + "/previous"), "versions/0.8.0");
  EXPECT_EQ(read_text(inst.root + "/versions/0.8.0/vemora"), "new program");
  EXPECT_EQ(names_in(inst.root + "/versions"), (std::set<std::string>{"0.7.0", "0.8.0", "0.8.0-2"}));
}

TEST(LinkSwitchInstaller, HostilePackagesChangeNothing) {
  Installation inst;
  LinkSwitchInstaller installer(inst.layout(), UnpackLimits{1 << 20, 4 << 20, 50});
  const std::string outside = inst.root + "/outside";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> package;
    const char* reason;
  } cases[] = {
      {"an absolute path", tar_gz({program(), {outside + "/abs", AE_IFREG, "x"}}), "absolute path"},
      {"a climb with ..", tar_gz({program(), {"../../outside/dotdot", AE_IFREG, "x"}}), "\"..\""},
      {"a link out, then a file through it",
       tar_gz({program(), {"lib", AE_IFLNK, "", "../../outside"}, {"lib/evil", AE_IFREG, "x"}}), "points out"},
      {"an absolute link", tar_gz({program(), {"lib", AE_IFLNK, "", outside}}), "points out"},
      {"a hard link out", tar_gz({program(), {"hard", AE_IFREG, "", outside + "/x", true}}), "hard link out"},
      // The link is harmless where it is; a hard link copies it to the top, from where it leaves.
      {"a hard link to an allowed link",
       tar_gz({program(), {"a/b/c/up3", AE_IFLNK, "", "../../.."}, {"escape", AE_IFREG, "", "a/b/c/up3", true}}),
       "hard link to something other than an earlier file"},
      {"a hard link ahead of its file",
       tar_gz({program(), {"early", AE_IFREG, "", "later", true}, {"later", AE_IFREG, "x"}}),
       "hard link to something other than an earlier file"},
      {"a device", tar_gz({program(), {"dev/null", AE_IFCHR, ""}}), "device"},
      {"a FIFO", tar_gz({program(), {"pipe", AE_IFIFO, ""}}), "special file"},
      {"a huge entry", tar_gz({program(), {"big", AE_IFREG, std::string((1 << 20) + 1, 'z')}}), "larger than the limit"},
      {"too many entries", [] {
         std::vector<TarEntry> many{program()};
         for (int i = 0; i < 60; ++i) many.push_back({"f" + std::to_string(i), AE_IFREG, "x"});
         return tar_gz(many);
       }(), "more entries than the limit"},
      {"a second entry over the first", tar_gz({program(), program("twice")}), "twice"},
      {"no program", tar_gz({{"./other", AE_IFREG, "x", "", false, 0755}}), "holds no program vemora"},
      {"a program that is a link", tar_gz({{"./vemora", AE_IFLNK, "", "lib"}}), "holds no program vemora"},
      {"a program that cannot run", tar_gz({{"./vemora", AE_IFREG, "x", "", false, 0644}}), "holds no program vemora"},
      {"not an archive", std::vector<std::uint8_t>(3000, 0x5a), "compressed tar"},
      {"a cut archive", [] {
         auto whole = tar_gz({program(std::string(200000, 'q')), {"more", AE_IFREG, std::string(200000, 'r')}});
         whole.resize(whole.size() / 2);
         return whole;
       }(), "damaged"},
  };
  for (const auto& c : cases) {
    auto failure = installer.install(c.package, "0.8.0");
    ASSERT_TRUE(failure) << c.what;
    EXPECT_NE(failure->find(c.reason), std::string::npos) << c.what << ": " << *failure;
    inst.expect_untouched(c.what);
  }
}

TEST(LinkSwitchInstaller, OnlyAnInstalledCopyCanBeUpdated) {
  LinkSwitchInstaller installer(std::nullopt);
  auto refusal = installer.installable();
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("does not run from an installation"), std::string::npos);
  EXPECT_TRUE(installer.install(tar_gz({program()}), "0.8.0"));
}
