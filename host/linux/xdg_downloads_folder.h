#pragma once
#include "ports/downloads_folder.h"
#include "ports/environment.h"
#include "core/shell/xdg_user_dirs.h"

namespace vemora {

// XDG_DOWNLOAD_DIR from the user's user-dirs.dirs, else ~/Downloads; it must exist.
class XdgDownloadsFolder : public DownloadsFolder {
 public:
  explicit XdgDownloadsFolder(Environment& environment) : environment_(environment) {}
  Outcome<std::string> path() override;

 private:
  Environment& environment_;
};

}  // namespace vemora
