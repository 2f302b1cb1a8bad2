#include "linux/profile_folder_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "linux/interrupted_calls.h"

namespace vemora {

namespace fs = std::filesystem;

namespace {

constexpr const char* k_storage = "Local Storage";

bool write_all(int fd, std::uint64_t bytes) {
  static const std::vector<char> zeros(64 * 1024, 0);
  while (bytes > 0) {
    std::size_t chunk = bytes < zeros.size() ? static_cast<std::size_t>(bytes) : zeros.size();
    ssize_t n = retry_interrupted([&] { return ::write(fd, zeros.data(), chunk); });
    if (n <= 0) return false;
    bytes -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

ProfileFolderFiles::~ProfileFolderFiles() {
  std::error_code ignored;
  if (!copy_.empty()) fs::remove_all(copy_, ignored);
}

bool ProfileFolderFiles::takes(std::uint64_t bytes) {
  // Before the first start the folder is not there yet: the engine makes it (private) where its
  // nearest folder is.
  fs::path where = folder_;
  std::error_code error;
  while (!fs::is_directory(where, error) && where.has_relative_path()) where = where.parent_path();
  std::string name = (where / ".write-probe-XXXXXX").string();
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Not synced: the file systems of a home folder refuse blocks they do not have at the write,
  // and a sync every 30 s would stall the UI thread on a busy disk.
  bool written = write_all(fd, bytes);
  written = ::close(fd) == 0 && written;
  ::unlink(name.c_str());
  return written;
}

std::uint64_t ProfileFolderFiles::storage_log_bytes() {
  std::uint64_t total = 0;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(folder_) / k_storage / "leveldb", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code size_error;
    if (it->path().extension() != ".log" || !it->is_regular_file(size_error)) continue;
    auto size = it->file_size(size_error);
    if (!size_error) total += size;
  }
  return total;
}

std::optional<std::string> ProfileFolderFiles::copy_to_memory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string copy = std::string(runtime && *runtime ? runtime : "/dev/shm") + "/vemora-profile-XXXXXX";
  // mkdtemp makes it private (0700).
  if (!::mkdtemp(copy.data())) return std::nullopt;
  std::error_code error;
  fs::path storage = fs::path(folder_) / k_storage;
  if (fs::exists(storage, error))
    fs::copy(storage, fs::path(copy) / k_storage, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    // Half a copy is no storage for the engine to open.
    fs::remove_all(copy, error);
    return std::nullopt;
  }
  copy_ = copy;
  return copy;
}

}  // namespace vemora
