// A user-dirs.dirs as found on disk: the download folder read from it is nothing, or an absolute
// path, below the home folder when it was given as "$HOME/...".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/shell/xdg_user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  const std::string home = "/home/user";
  auto dir = xdg_download_dir(std::string(reinterpret_cast<const char*>(data), size), home);
  if (!dir) return 0;
  if (dir->empty() || dir->front() != '/' || dir->find('"') != std::string::npos || dir->find('\n') != std::string::npos)
    std::abort();
  return 0;
}
