#include "linux/desktop_scheme_registrar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/shell/url_scheme_files.h"

namespace vemora {

namespace {

std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

std::string env_dir(const char* name, const char* home_relative) {
  if (const char* v = std::getenv(name); v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + home_relative;
}

// Creates every missing folder of `path`.
std::optional<std::string> make_dirs(const std::string& path) {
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
  int err = n < 0 ? errno : 0;
  close(fd);
  return err ? std::optional(os_error(err)) : std::nullopt;
}

// Writes beside the target and renames over it, so a reader never sees half a file.
std::optional<std::string> replace_file(const std::string& path, const std::string& content) {
  std::string temp = path + ".vemora-" + std::to_string(getpid()) + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return os_error(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      int err = errno;
      close(fd);
      unlink(temp.c_str());
      return os_error(err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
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
  if (current == content) return std::nullopt;  // already right: nothing is written
  return replace_file(path, content);
}

std::string executable_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::optional<std::string> DesktopSchemeRegistrar::register_scheme(const std::string& scheme) {
  const std::string desktop_file = identifier_ + ".desktop";
  const std::string apps = env_dir("XDG_DATA_HOME", ".local/share") + "/applications";
  if (auto e = ensure_content(apps, apps + "/" + desktop_file,
                              url_handler_desktop_entry(product_name_, executable_path(), scheme)))
    return e;

  const std::string config = env_dir("XDG_CONFIG_HOME", ".config");
  const std::string mimeapps = config + "/mimeapps.list";
  if (auto e = make_dirs(config)) return e;
  std::string current;
  if (auto e = read_file(mimeapps, current)) return e;
  return ensure_content(config, mimeapps, merge_scheme_default(current, scheme, desktop_file));
}

}  // namespace vemora
