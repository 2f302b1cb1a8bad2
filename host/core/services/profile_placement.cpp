/*
 * Tries the places for the profile in order, disk, memory copy, then none, and remembers the
 * choice for later questions about keeping changes.
 */
#include "core/services/profile_placement.h"

namespace vemora {

ProfileChoice ProfilePlacement::choose() {
  // Logs of 3145728 bytes ask for 4194304, one MiB more.
  const std::uint64_t needed = folder_.storage_log_bytes() + k_room_to_open;
  if (folder_.takes(needed)) {
    place_ = ProfilePlace::Disk;
    return {};
  }
  if (auto copy = folder_.copy_to_memory()) {
    log_.line("[profile] the profile folder cannot take " + std::to_string(needed) +
              " bytes: this run keeps what pages store in memory, and the folder as it is");
    place_ = ProfilePlace::MemoryCopy;
    return {place_, *copy};
  }
  log_.line("[profile] the profile folder cannot take " + std::to_string(needed) +
            " bytes, and its storage cannot be copied to memory: this run starts without it");
  place_ = ProfilePlace::OffTheRecord;
  return {place_, {}};
}

// A run that left the disk keeps answering false, even when the folder has room again.
bool ProfilePlacement::keeps_changes() { return place_ == ProfilePlace::Disk && folder_.takes(k_room_to_change); }

}  // namespace vemora
