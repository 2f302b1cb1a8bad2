#pragma once
#include <string>

#include "ports/profile_folder.h"

namespace vemora {

// The web engine's profile folder on disk. Its pages' storage ("Local Storage") is copied, when
// asked, into a private folder under $XDG_RUNTIME_DIR (or /dev/shm), which goes when this does.
class ProfileFolderFiles : public ProfileFolder {
 public:
  explicit ProfileFolderFiles(std::string folder) : folder_(std::move(folder)) {}
  ~ProfileFolderFiles() override;
  ProfileFolderFiles(const ProfileFolderFiles&) = delete;
  ProfileFolderFiles& operator=(const ProfileFolderFiles&) = delete;

  bool takes(std::uint64_t bytes) override;
  std::uint64_t storage_log_bytes() override;
  std::optional<std::string> copy_to_memory() override;

 private:
  std::string folder_;
  std::string copy_;
};

}  // namespace vemora
