#pragma once
#include <memory>
#include <string>

#include "core/services/profile_placement.h"
#include "ports/log_sink.h"
#include "ports/profile_folder.h"

namespace vemora {

// Where the web profile lives: the core's placement over the profile's folder on disk. It
// outlives the web engine, which keeps what pages store in the folder's copy.
class WiredProfilePlacement {
 public:
  explicit WiredProfilePlacement(LogSink& log) : log_(log) {}
  // Chooses once, as the host opens the named profile in `folder`.
  ProfileChoice choose(const std::string& folder);
  // What the profile service answers from; only after `choose`.
  ProfilePlacement& placement() { return *placement_; }

 private:
  LogSink& log_;
  std::unique_ptr<ProfileFolder> folder_;
  std::unique_ptr<ProfilePlacement> placement_;
};

}  // namespace vemora
