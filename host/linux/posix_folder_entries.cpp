#include "linux/posix_folder_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vemora {

bool PosixFolderEntries::exists(const std::string& path) {
  struct stat st {};
  // Anything but "not there" counts as taken: a name we cannot look at is not ours to use.
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::optional<std::uint64_t> PosixFolderEntries::regular_file_size(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> PosixFolderEntries::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace vemora
