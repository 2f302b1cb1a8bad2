#pragma once
#include <optional>
#include <string>

namespace vemora {

// The value of XDG_DOWNLOAD_DIR in the text of a user-dirs.dirs file, with $HOME expanded;
// nothing when it is not set (or set to the home folder itself, which means "disabled").
std::optional<std::string> xdg_download_dir(const std::string& user_dirs, const std::string& home);

}  // namespace vemora
