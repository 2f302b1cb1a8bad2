/*
 * Reads and atomically replaces small configuration files, creating their folders. ensure_content
 * chains the steps: folders, read, compare, replace. Functions that return an optional string give
 * the error text, and nullopt for success.
 */
#include "linux/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vemora {

// Code 2 gives "No such file or directory (os error 2)".
std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

std::string env_dir(const char* name, const char* home_relative) {
  // An empty or relative value falls through to HOME.
  if (const char* v = std::getenv(name); v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + home_relative;
}

std::optional<std::string> make_dirs(const std::string& path) {
  // Starts at 1 to skip the leading slash: "/a/b" makes "/a" at 2, then "/a/b" at 4.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return os_error(errno);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const std::string& path, std::string& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::nullopt : std::optional(os_error(errno));
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof(buf))) > 0) out.append(buf, static_cast<std::size_t>(n));
  // Taken before close, which may change errno.
  int err = n < 0 ? errno : 0;
  close(fd);
  return err ? std::optional(os_error(err)) : std::nullopt;
}

std::optional<std::string> replace_file(const std::string& path, const std::string& content) {
  // A fresh name per call, so that two threads replacing one file never meet.
  std::string temp = path + ".vemora-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  auto fail = [&](int err) {
    close(fd);
    unlink(temp.c_str());
    return std::optional<std::string>(os_error(err));
  };
  // mkostemp creates the file as 0600; this opens it for reading by others.
  if (fchmod(fd, 0644) != 0) return fail(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) return fail(errno);
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // empty file.
  if (fsync(fd) != 0) return fail(errno);
  if (close(fd) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return os_error(err);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return os_error(err);
  }
  return std::nullopt;
}

std::optional<std::string> ensure_content(const std::string& dir, const std::string& path, const std::string& content) {
  if (auto e = make_dirs(dir)) return e;
  std::string current;
  if (auto e = read_file(path, current)) return e;
  // An absent file reads as empty, so empty content creates no file.
  if (current == content) return std::nullopt;  // already right: nothing is written
  return replace_file(path, content);
}

std::string executable_path() {
  char buf[4096];
  // readlink adds no terminator; the length comes from n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace vemora
