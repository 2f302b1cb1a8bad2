#pragma once
#include <optional>
#include <string>

#include "core/update/package_entries.h"
#include "ports/update_transfer.h"

namespace vemora {

// How the program is installed on Linux, so that an update can replace it while it runs:
//
//   ROOT/current  -> versions/0.8.0   the installation that starts: ROOT/current/vemora
//   ROOT/previous -> versions/0.7.0   the one before, kept for going back
//   ROOT/versions/0.8.0/              one folder per installed release, as its package holds it
//
// An update unpacks into a new folder under versions/ and then makes it current by renaming a
// new link over "current", which either happens whole or not at all. While it does, the link
// ROOT/.installing ("versions/0.8.0 versions/0.7.0") names the folder to become current and what
// current was, so that an install killed on the way is finished or undone later.
struct InstallationLayout {
  std::string root;
  std::string program;  // the program's file name inside a version folder ("vemora")
};

// The layout of the running program, found from its own path (ROOT/versions/V/vemora with a
// link ROOT/current); nothing when it runs from elsewhere, such as a build folder.
std::optional<InstallationLayout> running_installation();

// The program that an installation starts now.
std::string current_program(const InstallationLayout& layout);

class LinkSwitchInstaller : public PackageInstaller {
 public:
  LinkSwitchInstaller(std::optional<InstallationLayout> layout, UnpackLimits limits = {})
      : layout_(std::move(layout)), limits_(limits) {}

  std::optional<std::string> installable() override;
  // In ROOT/versions, the disk the package is unpacked to.
  Outcome<std::unique_ptr<PackageFile>> new_package_file() override;
  std::optional<std::string> install(PackageFile& package, const std::string& version) override;
  // Clears what a killed install left (each install does so first): a version folder that never
  // became current, a previous link not yet made, half-unpacked folders, links made beside the
  // real ones. Nothing is touched while another process installs.
  void clear_leftovers();

 private:
  void clear_leftovers_locked();

  std::optional<InstallationLayout> layout_;
  UnpackLimits limits_;
};

}  // namespace vemora
