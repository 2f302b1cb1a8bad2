#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace vemora {

// One entry of an update package (a tar of the installation folder), as its header gives it.
enum class PackageEntryKind { File, Directory, Symlink, Hardlink, Special };

struct PackageEntry {
  std::string path;
  PackageEntryKind kind = PackageEntryKind::File;
  std::optional<std::uint64_t> size;  // a file's size, when the header gives one
  std::string link_target;            // symlink or hard-link target
};

struct UnpackLimits {
  std::uint64_t max_entry_bytes = 1ull << 30;
  std::uint64_t max_total_bytes = 4ull << 30;
  std::uint64_t max_entries = 100000;
};

// The entry's path inside the installation folder, without "." parts and duplicate slashes
// ("" for the folder itself), or why it is refused: absolute paths, "..", control characters.
Outcome<std::string> package_entry_path(std::string_view path);

// Why the entry may not be unpacked, or nothing: a refused path, a device or other special
// file, a symlink that leaves the folder (absolute, or climbing above it), a hard link to a
// refused path, or a file larger than the limit.
std::optional<std::string> package_entry_refusal(const PackageEntry& entry, const UnpackLimits& limits);

// Checks a package's entries in their order, with what the earlier ones made: beyond each
// entry's own refusal, too many entries, too many bytes in all, a name that comes twice, and a
// hard link to anything but an earlier file. A hard link to a link copies the link, whose target
// leaves the folder from where the copy lands ("a/b/up -> ../.." copied to the top).
class PackageEntryCheck {
 public:
  explicit PackageEntryCheck(UnpackLimits limits) : limits_(limits) {}
  // The entry's path inside the folder ("" for the folder itself), or why it is refused.
  Outcome<std::string> admit(const PackageEntry& entry);

 private:
  UnpackLimits limits_;
  std::map<std::string, PackageEntryKind> made_;
  std::uint64_t entries_ = 0;
  std::uint64_t total_bytes_ = 0;
};

}  // namespace vemora
