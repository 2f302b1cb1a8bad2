/*
 * Creates the profile's folder adapter and the core placement over it, and returns the choice that
 * the placement makes.
 */
#include "app/wiring/qt/wired_profile_placement.h"

#include "linux/profile_folder_files.h"

namespace vemora {

ProfileChoice WiredProfilePlacement::choose(const std::string& folder) {
  folder_ = std::make_unique<ProfileFolderFiles>(folder);
  // The placement is built on *folder_, so the folder is made first and kept as a member beside
  // it.
  placement_ = std::make_unique<ProfilePlacement>(*folder_, log_);
  return placement_->choose();
}

}  // namespace vemora
