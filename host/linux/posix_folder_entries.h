#pragma once
#include "ports/folder_entries.h"

namespace vemora {

// lstat and unlink: a link is an entry of its own, never the file it points to.
class PosixFolderEntries : public FolderEntries {
 public:
  bool exists(const std::string& path) override;
  std::optional<std::uint64_t> regular_file_size(const std::string& path) override;
  std::optional<std::string> remove(const std::string& path) override;
};

}  // namespace vemora
