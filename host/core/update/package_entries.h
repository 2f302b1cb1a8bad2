#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/outcome.h"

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

}  // namespace vemora
