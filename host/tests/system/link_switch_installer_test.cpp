// Table rows name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "linux/link_switch_installer.h"
#include "linux/unnamed_package_file.h"
#include "minisign_tool.h"
#include "package_archive.h"

using namespace vemora;
using namespace vemora::testing;

// Every change the installer makes to the folders passes through here: the test program is
// linked with --wrap for these calls. A process that is given a number of changes to live is
// killed before the next one.
namespace {
// The whole-install test sets this to 0, runs one install and reads it back to learn how many kill
// points there are.
long changes_made = 0;
long changes_to_live = -1;  // -1: no end
// Runs ahead of the real call, so the change at which the process dies is not made. With
// changes_to_live at 2, two calls pass and lower it to 0, and the third is killed. At -1 the first
// condition fails, nothing is counted down and the process lives on.
void before_change() {
  ++changes_made;
  if (changes_to_live >= 0 && changes_to_live-- == 0) raise(SIGKILL);
}
}  // namespace

extern "C" {
// The linker's --wrap sends a call of mkdtemp to __wrap_mkdtemp and resolves __real_mkdtemp to the
// library's own function. Both names must be spelled exactly so, hence the C linkage. A kind of
// change that has no wrapper here is neither counted nor a kill point.
char* __real_mkdtemp(char* pattern);
int __real_symlink(const char* target, const char* link);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
int __real_unlink(const char* path);
int __real_rmdir(const char* path);
// The comma operator finishes before_change() first and then returns the real call's result, so
// the caller sees the usual return value and errno.
char* __wrap_mkdtemp(char* pattern) { return before_change(), __real_mkdtemp(pattern); }
int __wrap_symlink(const char* target, const char* link) { return before_change(), __real_symlink(target, link); }
int __wrap_rename(const char* from, const char* to) { return before_change(), __real_rename(from, to); }
int __wrap_renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  return before_change(), __real_renameat2(from_dir, from, to_dir, to, flags);
}
int __wrap_unlink(const char* path) { return before_change(), __real_unlink(path); }
int __wrap_rmdir(const char* path) { return before_change(), __real_rmdir(path); }
}

namespace {

// A folder that cannot be opened gives an empty set, the same as an empty folder.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// readlink writes no terminating zero, so the string is built from the returned length. The target
// comes back as stored, not resolved, and a path that is missing or no link gives an empty string.
std::string link_of(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// lstat looks at a link itself instead of what it points to. On failure the zeroed struct gives a
// mode of 0.
mode_t mode_of(const std::string& path) {
  struct stat st{};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

// An installation of 0.7.0 at ROOT, with a folder ROOT/outside that no package may reach.
struct Installation {
  // Set by its initializer, so the folder exists before the constructor's body fills it.
  std::string root = temp_folder();
  Installation() {
    namespace fs = std::filesystem;
    fs::create_directories(root + "/versions/0.7.0");
    fs::create_directories(root + "/outside");
    std::ofstream(root + "/versions/0.7.0/vemora") << "old";
    fs::permissions(root + "/versions/0.7.0/vemora", fs::perms(0755));
    // The target is relative to the link's own folder, which is why the tests compare link_of()
    // with "versions/0.7.0" and not with a full path.
    fs::create_directory_symlink("versions/0.7.0", root + "/current");
  }
  ~Installation() { std::filesystem::remove_all(root); }
  InstallationLayout layout() const { return {root, "vemora"}; }

  // The names are compared as whole sets, so anything extra fails too: a half-unpacked version, a
  // previous link, a journal or a file that reached outside. `what` names the case in the message.
  void expect_untouched(const std::string& what) const {
    EXPECT_EQ(link_of(root + "/current"), "versions/0.7.0") << what;
    EXPECT_EQ(names_in(root + "/versions"), std::set<std::string>{"0.7.0"}) << what;
    EXPECT_EQ(names_in(root + "/versions/0.7.0"), std::set<std::string>{"vemora"}) << what;
    EXPECT_EQ(read_text(root + "/versions/0.7.0/vemora"), "old") << what;
    EXPECT_TRUE(names_in(root + "/outside").empty()) << what;
    EXPECT_EQ(names_in(root), (std::set<std::string>{"current", "outside", "versions"})) << what;
  }
};

// The smallest package the tests expect to install: one regular file with the name from layout()
// and the execute bits set. Without 0755 it would be refused as holding no program.
TarEntry program(const std::string& content = "#!/bin/sh\necho new\n") {
  return {"./vemora", AE_IFREG, content, "", false, 0755};
}

// The package as a download leaves it: in a file of the installation's own.
std::optional<std::string> install(LinkSwitchInstaller& installer, const std::vector<std::uint8_t>& package,
                                   const std::string& version) {
  // nullopt means installed. Otherwise the text comes from the first of the three steps that
  // failed: making the file, filling it or installing from it.
  auto file = installer.new_package_file();
  if (!file) return file.error();
  if (auto failure = file.value()->append(package)) return failure;
  return installer.install(*file.value(), version);
}

}  // namespace

TEST(LinkSwitchInstaller, InstallsBesideTheRunningOneAndSwitchesTheLink) {
  Installation inst;
  LinkSwitchInstaller installer(inst.layout());
  // Links that stay inside the package are allowed: lib/up climbs one level from lib and lands on
  // vemora at the top. The hard link names its target as "vemora" although the entry was written
  // as "./vemora", so both spellings must be taken for the same file.
  auto package = tar_gz({
      {"./", AE_IFDIR, "", "", false, 0755},
      {"./vemora", AE_IFREG, "new program", "", false, 04777},
      {"./lib/libx.so.1", AE_IFREG, "library", "", false, 0666},
      {"./lib/libx.so", AE_IFLNK, "", "libx.so.1"},
      {"./lib/up", AE_IFLNK, "", "../vemora"},
      {"./share/copy", AE_IFREG, "", "vemora", true},
  });
  ASSERT_EQ(install(installer, package, "0.8.0"), std::nullopt);
  EXPECT_EQ(link_of(inst.root + "/current"), "versions/0.8.0");
  // The fixture has no previous link, so this one is made by the install and keeps the way back to
  // 0.7.0.
  EXPECT_EQ(link_of(inst.root + "/previous"), "versions/0.7.0");
  EXPECT_EQ(read_text(inst.root + "/current/vemora"), "new program");
  EXPECT_EQ(read_text(inst.root + "/current/lib/libx.so"), "library");
  EXPECT_EQ(read_text(inst.root + "/current/lib/up"), "new program");
  EXPECT_EQ(read_text(inst.root + "/current/share/copy"), "new program");
  // No set-id bits, nothing writable by others, and the folder is ours alone.
  EXPECT_EQ(mode_of(inst.root + "/versions/0.8.0/vemora") & 07777, 0755u);
  // The archive asked for 0666; losing the write bits of group and others leaves 0644. In the same
  // way 04777 becomes 0755 above.
  EXPECT_EQ(mode_of(inst.root + "/versions/0.8.0/lib/libx.so.1") & 07777, 0644u);
  EXPECT_EQ(mode_of(inst.root + "/versions/0.8.0") & 0777, 0700u);
  EXPECT_EQ(read_text(inst.root + "/versions/0.7.0/vemora"), "old");

  // The same release again takes a folder of its own: the one in use stays as it is.
  ASSERT_EQ(install(installer, tar_gz({program("again")}), "0.8.0"), std::nullopt);
  // The name 0.8.0 is taken, so the folder gets the suffix -2. The links move on by one: current
  // to 0.8.0-2 and previous to 0.8.0, while 0.7.0 stays on disk with no link to it.
  EXPECT_EQ(link_of(inst.root + "/current"), "versions/0.8.0-2");
  EXPECT_EQ(link_of(inst.root + "/previous"), "versions/0.8.0");
  EXPECT_EQ(read_text(inst.root + "/versions/0.8.0/vemora"), "new program");
  EXPECT_EQ(names_in(inst.root + "/versions"), (std::set<std::string>{"0.7.0", "0.8.0", "0.8.0-2"}));
}

// Each package is refused for its own reason and must leave the installation as it was. Most cases
// start with a valid program, so that the refusal comes from the bad entry and not from a missing
// program. Entries ahead of the bad one may already have been unpacked when it is met, so the
// check also covers the clearing up.
TEST(LinkSwitchInstaller, HostilePackagesChangeNothing) {
  Installation inst;
  // Small limits keep the packages small. The huge entry has 1048577 bytes, one more than 1 << 20,
  // and the crowded package has 61 entries against 50.
  LinkSwitchInstaller installer(inst.layout(), UnpackLimits{1 << 20, 4 << 20, 50});
  const std::string outside = inst.root + "/outside";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> package;
    // A piece of the expected message. Checking it shows that the package failed for the intended
    // reason and not by chance for another.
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
         // Cut in the middle of the compressed stream, so the beginning still reads as an archive
         // and the damage shows only while unpacking.
         auto whole = tar_gz({program(std::string(200000, 'q')), {"more", AE_IFREG, std::string(200000, 'r')}});
         whole.resize(whole.size() / 2);
         return whole;
       }(), "damaged"},
  };
  // The cases share one installation. Since expect_untouched() runs after each, the next case
  // starts from the same state, and a trace left behind is reported under the case that left it.
  for (const auto& c : cases) {
    auto failure = install(installer, c.package, "0.8.0");
    ASSERT_TRUE(failure) << c.what;
    EXPECT_NE(failure->find(c.reason), std::string::npos) << c.what << ": " << *failure;
    inst.expect_untouched(c.what);
  }
}

TEST(LinkSwitchInstaller, OnlyAnInstalledCopyCanBeUpdated) {
  // No layout stands for a program that was not started from an installation. Asking, making a
  // package file and installing must then each refuse on their own, whichever the caller tries
  // first.
  LinkSwitchInstaller installer(std::nullopt);
  auto refusal = installer.installable();
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("does not run from an installation"), std::string::npos);
  EXPECT_FALSE(installer.new_package_file());
  // new_package_file() gives nothing here, so the file is made elsewhere to reach the refusal in
  // install() itself.
  auto elsewhere = unnamed_package_file(::testing::TempDir());
  ASSERT_TRUE(elsewhere);
  EXPECT_TRUE(installer.install(*elsewhere.value(), "0.8.0"));
}

// A release installed before the one running (previous -> 0.6.0); each install killed before its
// first, second, ... change of the folders, then a start or the next install. Either way the
// folder is as after a whole install or none: no half-unpacked or unused folder, no stray link,
// and a previous link to what current was before the install that counts.
TEST(LinkSwitchInstaller, AnInstallKilledAtAnyStepIsFinishedOrUndoneLater) {
  // The two packages carry their version as the program's content, so read_text() can tell which
  // release a folder holds.
  auto package = tar_gz({program("0.8.0"), {"./lib/libx.so", AE_IFREG, std::string(100000, 'x')}});
  auto next = tar_gz({program("0.9.0")});
  long changes = 0;
  {
    Installation inst;
    LinkSwitchInstaller installer(inst.layout());
    // Reset after the installer is built, because earlier tests in this process have counted too.
    // The child below likewise sets its limit only after building its installer, so both count
    // from the same point.
    changes_made = 0;
    ASSERT_EQ(install(installer, package, "0.8.0"), std::nullopt);
    changes = changes_made;
    ASSERT_GE(changes, 6) << "the folder, the journal, its links";
  }
  // Step 0 dies before the first change and step changes - 1 before the last one. Each step gets a
  // new installation for both ways of going on.
  for (long step = 0; step < changes; ++step) {
    for (bool next_install : {false, true}) {
      std::string what = "killed before change " + std::to_string(step + 1) +
                         (next_install ? ", then an install" : ", then a start");
      Installation inst;
      // With an older previous link in place, an undone install can be told from a finished one:
      // previous must lead to 0.6.0 or to 0.7.0.
      std::filesystem::create_directory(inst.root + "/versions/0.6.0");
      std::filesystem::create_directory_symlink("versions/0.6.0", inst.root + "/previous");
      // The child has its own copy of the counters, so the limit set there does not touch the
      // parent. SIGKILL runs no destructors, which leaves the folder exactly as it was at that
      // change.
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        LinkSwitchInstaller installer(inst.layout());
        changes_to_live = step;
        install(installer, package, "0.8.0");
        // _exit skips the destructor of inst, which would remove the folder the parent still has
        // to look at.
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      // A child that ended normally made fewer changes than the counted run, and this step would
      // then test nothing.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what << ": the install was not killed";

      // A new installer knows nothing of the killed one, so it has only what is on disk to go by,
      // as after a real restart.
      LinkSwitchInstaller installer(inst.layout());
      // Read before anything is repaired, because the switch of current decides the outcome. Once
      // it leads to 0.8.0 the install counts and must be finished; before that it must be undone.
      bool switched = link_of(inst.root + "/current") == "versions/0.8.0";
      std::set<std::string> versions{"0.6.0", "0.7.0"};
      if (switched) versions.insert("0.8.0");
      std::string current = switched ? "versions/0.8.0" : "versions/0.7.0";
      if (next_install) {
        ASSERT_EQ(install(installer, next, "0.9.0"), std::nullopt) << what;
        versions.insert("0.9.0");
        EXPECT_EQ(link_of(inst.root + "/current"), "versions/0.9.0") << what;
        // An install killed before the switch leaves 0.7.0 as current, so after the next one
        // previous is 0.7.0. Killed after the switch, it is 0.8.0.
        EXPECT_EQ(link_of(inst.root + "/previous"), current) << what;
      } else {
        installer.clear_leftovers();
        EXPECT_EQ(link_of(inst.root + "/current"), current) << what;
        EXPECT_EQ(link_of(inst.root + "/previous"), switched ? "versions/0.7.0" : "versions/0.6.0") << what;
      }
      // The top folder must hold just these four names, so a journal or a temporary link that was
      // not cleared away fails here.
      EXPECT_EQ(names_in(inst.root), (std::set<std::string>{"current", "outside", "previous", "versions"})) << what;
      EXPECT_EQ(names_in(inst.root + "/versions"), versions) << what;
      if (switched) EXPECT_EQ(read_text(inst.root + "/versions/0.8.0/vemora"), "0.8.0") << what;
    }
  }
}
