#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vemora {

// Entries of a folder, looked at and removed without following links.
class FolderEntries {
 public:
  virtual ~FolderEntries() = default;
  // Whether the name is taken, by anything (a dangling link too).
  virtual bool exists(const std::string& path) = 0;
  // The size of the regular file there; nothing when there is none, or something else is.
  virtual std::optional<std::uint64_t> regular_file_size(const std::string& path) = 0;
  // Removes the entry; the system's text when it cannot.
  virtual std::optional<std::string> remove(const std::string& path) = 0;
};

}  // namespace vemora
