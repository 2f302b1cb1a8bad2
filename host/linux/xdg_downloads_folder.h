#pragma once
#include "ports/downloads_folder.h"
#include "ports/environment.h"

namespace vemora {

// XDG_DOWNLOAD_DIR from the user's user-dirs.dirs, else ~/Downloads; it must exist.
class XdgDownloadsFolder : public DownloadsFolder {
 public:
  explicit XdgDownloadsFolder(Environment& environment) : environment_(environment) {}
  Outcome<std::string> path() override;

 private:
  Environment& environment_;
};

// The value of XDG_DOWNLOAD_DIR in the text of a user-dirs.dirs file, with $HOME expanded;
// nothing when it is not set (or set to the home folder itself, which means "disabled").
std::optional<std::string> xdg_download_dir(const std::string& user_dirs, const std::string& home);

}  // namespace vemora
