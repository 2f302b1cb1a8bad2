/*
 * Tries ProfileFolderFiles on real folders: whether the disk takes a given number of bytes, how
 * large the storage logs are, and the copy that lives as long as the object. The tests build a
 * profile in a temporary home and then check the answers as well as what is left on disk. A
 * file-size limit plays the full disk, and XDG_RUNTIME_DIR is pointed at a second temporary folder
 * to catch the copy. Both settings hold for the whole process, so they are put back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "linux/profile_folder_files.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "vemora-profile-test-XXXXXX").string();
    path = mkdtemp(name.data());
  }
  ~TempFolder() { fs::remove_all(path); }
};

// Makes the missing parent folders first, so a test can name a deep path directly.
void write_file(const fs::path& path, std::size_t bytes, char fill = 'x') {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts direct entries only, hidden ones included, so a leftover probe shows whatever its name
// is.
std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A process file-size limit below what is asked makes the probe's writes fail as on a full disk.
struct FileSizeLimit {
  rlimit before{};
  void (*signal_before)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    // Past the limit a write fails (EFBIG) instead of ending the process.
    signal_before = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal's old handling does. In the other order, a write past
    // the limit in between could end the process.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal_before);
  }
};

TEST(ProfileFolderFiles, TheProbeWritesTheBytesWhereTheFolderWillBeAndLeavesNothing) {
  TempFolder home;
  // A first start: the engine makes the profile folder itself, private, so the probe does not.
  const fs::path profile = home.path / "share" / "QtWebEngine" / "vemora";
  fs::create_directories(home.path / "share");
  ProfileFolderFiles folder(profile.string());
  // The profile folder does not exist yet and the answer must still be yes, without that folder or
  // its parent being made on the way.
  EXPECT_TRUE(folder.takes(1u << 20));
  EXPECT_FALSE(fs::exists(home.path / "share" / "QtWebEngine"));
  EXPECT_EQ(entries_in(home.path / "share"), 0u);

  fs::create_directories(profile);
  {
    // Of the two requests, 32 KiB fits under the limit of 64 KiB and 1 MiB does not. The failed
    // one stops partway and must still remove what it wrote, which the count below shows.
    FileSizeLimit limit(64u << 10);
    EXPECT_TRUE(folder.takes(32u << 10));
    EXPECT_FALSE(folder.takes(1u << 20));
  }
  EXPECT_EQ(entries_in(profile), 0u) << "a probe was left behind";
}

TEST(ProfileFolderFiles, TheStorageLogsAreCountedAndCopiedIntoAPrivateFolderThatGoesWithIt) {
  TempFolder home;
  TempFolder runtime;
  const fs::path profile = home.path / "vemora";
  const fs::path leveldb = profile / "Local Storage" / "leveldb";
  // The two .log files make up the expected sum, 200000 + 1000 = 201000. The .ldb file and Cookies
  // are there to show that they are not counted.
  write_file(leveldb / "000003.log", 200000);
  write_file(leveldb / "000005.log", 1000, 'y');
  write_file(leveldb / "000004.ldb", 5000);
  write_file(profile / "Cookies", 3000);
  const char* outer = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the text that getenv returned. Afterwards `outer` only
  // tells whether the variable was set.
  const std::string outer_runtime = outer ? outer : "";
  setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);

  // Declared outside the block so that the path can still be checked once the object that made the
  // copy is gone.
  fs::path copy;
  {
    ProfileFolderFiles folder(profile.string());
    EXPECT_EQ(folder.storage_log_bytes(), 201000u);
    auto made = folder.copy_to_memory();
    ASSERT_TRUE(made);
    copy = *made;
    EXPECT_EQ(copy.parent_path(), runtime.path);
    struct stat st{};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    // The copied logs hold the user's data, so group and others get no access at all.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read_file(copy / "Local Storage" / "leveldb" / "000005.log"), std::string(1000, 'y'));
    EXPECT_EQ(fs::file_size(copy / "Local Storage" / "leveldb" / "000003.log"), 200000u);
  }
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(fs::file_size(leveldb / "000003.log"), 200000u) << "the folder on disk stays as it was";
  // A variable that was unset before is removed again; setting it to an empty text would not be
  // the same.
  if (outer) setenv("XDG_RUNTIME_DIR", outer_runtime.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
