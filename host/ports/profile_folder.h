#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vemora {

// Where the web engine keeps what pages store: its folder on disk, a copy in memory, or nothing.
enum class ProfilePlace { Disk, MemoryCopy, OffTheRecord };

struct ProfileChoice {
  ProfilePlace place = ProfilePlace::Disk;
  std::string folder;  // the copy's, for MemoryCopy
};

// The web engine's persistent profile folder, where it keeps what pages store.
class ProfileFolder {
 public:
  virtual ~ProfileFolder() = default;
  // Whether `bytes` can be written into the folder now (a probe file, written and removed).
  virtual bool takes(std::uint64_t bytes) = 0;
  // The size of the logs of the pages' storage, which the engine rewrites when it opens it.
  virtual std::uint64_t storage_log_bytes() = 0;
  // Copies the pages' storage into a private folder in memory: that folder, or nothing.
  virtual std::optional<std::string> copy_to_memory() = 0;
};

}  // namespace vemora
