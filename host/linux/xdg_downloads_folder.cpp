/*
 * Resolves the downloads folder from HOME and the user's directory settings, then checks the
 * result on disk. Nothing is cached, so each call sees the current settings.
 */
#include "linux/xdg_downloads_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/shell/xdg_user_dirs.h"

namespace vemora {

Outcome<std::string> XdgDownloadsFolder::path() {
  auto home = environment_.get("HOME");
  if (!home || home->empty()) return Outcome<std::string>::failure("HOME is not set");
  auto config = environment_.get("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME is treated like an unset one.
  std::string dirs_file = (config && !config->empty() ? *config : *home + "/.config") + "/user-dirs.dirs";
  std::string folder = *home + "/Downloads";
  // An unreadable file or one without a usable entry keeps the default.
  if (std::ifstream f(dirs_file); f) {
    std::stringstream text;
    text << f.rdbuf();
    if (auto configured = xdg_download_dir(text.str(), *home)) folder = *configured;
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return Outcome<std::string>::failure(folder + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Outcome<std::string>::failure(folder + ": Not a directory");
  return folder;
}

}  // namespace vemora
