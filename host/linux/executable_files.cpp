/*
 * Finds the folder of the running executable and makes fresh private folders, with failures
 * reported through os_error.
 */
#include "linux/executable_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "linux/user_files.h"

namespace vemora {

Outcome<std::string> ExecutableFiles::resource_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  // A result of 0 sets no errno, so ENOENT stands in for it.
  if (n <= 0) return Outcome<std::string>::failure(os_error(n < 0 ? errno : ENOENT));
  std::string path(buf, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

Outcome<std::string> ExecutableFiles::create_private_dir() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or relative TMPDIR falls back to /tmp.
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  std::string pattern = base + "/vemora-run-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable buffer with its own terminator.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes a new folder of mode 0700 under a random name; it never reuses one.
  if (!mkdtemp(name.data())) return Outcome<std::string>::failure(os_error(errno));
  return std::string(name.data());
}

}  // namespace vemora
