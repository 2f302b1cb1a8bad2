/*
 * Finds the download folder in the text of a user-dirs file by scanning it line by line; a later
 * valid entry replaces an earlier one.
 */
#include "core/shell/xdg_user_dirs.h"

#include <sstream>

namespace vemora {

std::optional<std::string> xdg_download_dir(const std::string& user_dirs, const std::string& home) {
  std::istringstream in(user_dirs);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    auto value_start = start + key.size();
    auto close = line.find('"', value_start);
    if (close == std::string::npos) continue;
    std::string value = line.substr(value_start, close - value_start);
    // The format allows "$HOME/..." or an absolute path, nothing else.
    if (value == "$HOME" || value == "$HOME/") {
      // Also cancels a folder found on an earlier line.
      found.reset();
    } else if (value.rfind("$HOME/", 0) == 0) {
      // Dropping the five characters of "$HOME" keeps the slash: "$HOME/Files" with home "/home/u"
      // gives "/home/u/Files".
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  return found;
}

}  // namespace vemora
