/*
 * Runs the Linux adapters for new files, the Downloads folder and named threads against the real
 * system. File and folder cases work in a fresh temporary directory that is removed when the case
 * ends, and environment variables come from a map, so the user's own settings play no part. The
 * thread case reads its name back from inside the running thread.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "linux/exclusive_new_files.h"
#include "linux/named_thread_spawner.h"
#include "linux/xdg_downloads_folder.h"

using namespace vemora;

namespace {

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/vemora-files-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST(ExclusiveNewFiles, CreatesWritesAndSeeksButNeverReplacesOrFollows) {
  TempDir d;
  ExclusiveNewFiles files;
  // The umask belongs to the whole process, so it is put back right after the creation. Under 022
  // a file made with mode 0666 would show 0644.
  mode_t umask_before = umask(022);
  auto f = files.create_new(d.path + "/a.wav");
  umask(umask_before);
  ASSERT_TRUE(f) << f.error();
  struct stat st {};
  ASSERT_EQ(stat((d.path + "/a.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a common umask leaves the file readable by others";
  std::uint8_t abc[] = {'a', 'b', 'c'}, x[] = {'X'};
  // These calls return an error text or nothing, so false means success. The content goes from
  // "abc" to "aXc" to "aXcX".
  ASSERT_FALSE(f.value()->write(abc));
  ASSERT_FALSE(f.value()->seek(1));
  ASSERT_FALSE(f.value()->write(x));
  ASSERT_FALSE(f.value()->seek_end());
  ASSERT_FALSE(f.value()->write(x));
  ASSERT_FALSE(f.value()->sync());
  f.value().reset();
  std::ifstream in(d.path + "/a.wav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "aXcX");

  EXPECT_EQ(files.create_new(d.path + "/a.wav").error(), "File exists");
  // An open that followed this dangling link would create its target, so the target's absence is
  // checked too.
  ASSERT_EQ(symlink((d.path + "/target").c_str(), (d.path + "/dangling.wav").c_str()), 0);
  EXPECT_EQ(files.create_new(d.path + "/dangling.wav").error(), "File exists");
  EXPECT_FALSE(std::filesystem::exists(d.path + "/target"));
  EXPECT_EQ(files.create_new(d.path + "/missing/x.wav").error(), "No such file or directory");
}

class MapEnvironment : public Environment {
 public:
  std::map<std::string, std::string> vars;
  std::optional<std::string> get(const std::string& name) override {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

TEST(XdgDownloadsFolder, ReadsTheUserDirsFileElseHomeDownloads) {
  struct Case {
    const char* text;
    std::optional<std::string> dir;
  } cases[] = {{"XDG_DOWNLOAD_DIR=\"$HOME/Stuff\"\n", "/h/Stuff"},
               {"# c\n  XDG_DOWNLOAD_DIR=\"/data/dl\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n", "/data/dl"},
               {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
               {"XDG_DOWNLOAD_DIR=\"relative\"\n", std::nullopt},
               {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt}};
  // A bare $HOME/ and a relative path count as not configured.
  for (const auto& c : cases) EXPECT_EQ(xdg_download_dir(c.text, "/h"), c.dir) << c.text;

  TempDir d;
  MapEnvironment env;
  XdgDownloadsFolder folder(env);
  EXPECT_EQ(folder.path().error(), "HOME is not set");
  env.vars["HOME"] = d.path;
  EXPECT_EQ(folder.path().error(), d.path + "/Downloads: No such file or directory");
  std::filesystem::create_directories(d.path + "/Downloads");
  EXPECT_EQ(folder.path().value(), d.path + "/Downloads");
  std::filesystem::create_directories(d.path + "/conf");
  std::filesystem::create_directories(d.path + "/Incoming");
  std::ofstream(d.path + "/conf/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n";
  env.vars["XDG_CONFIG_HOME"] = d.path + "/conf";
  EXPECT_EQ(folder.path().value(), d.path + "/Incoming");
}

TEST(NamedThreadSpawner, NamesTheThreadWithinTheSystemsLimit) {
  // Linux keeps 15 characters of a thread name: "capture-loopback" has 16 and loses the last.
  EXPECT_EQ(os_thread_name("wasapi-capture-mic"), "capture-mic");
  EXPECT_EQ(os_thread_name("wasapi-capture-loopback"), "capture-loopbac");
  EXPECT_EQ(os_thread_name("short-name"), "short-name");

  NamedThreadSpawner threads;
  std::string seen;
  auto handle = threads.spawn("wasapi-capture-mic", [&] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    seen = name;
    // An exception leaving a thread's body would end the process, so reaching the checks after
    // join shows that it was caught.
    throw std::runtime_error("a failing capture ends only its own thread");
  });
  ASSERT_TRUE(handle);
  handle.value()->join();
  EXPECT_EQ(seen, "capture-mic");
}

}  // namespace
