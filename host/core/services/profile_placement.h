#pragma once
#include <cstdint>
#include <string>

#include "ports/log_sink.h"
#include "ports/profile_folder.h"

namespace vemora {

// Where the web engine keeps what pages store, decided before it opens the profile. An engine
// that cannot write while it opens its storage deletes it and starts empty, so a profile folder
// without room is not given to it: a copy in memory is (empty when it cannot be copied), and the
// folder on disk stays as it was. Then, and whenever the folder cannot be written, changes are
// not kept, which the page asks about to tell the user.
class ProfilePlacement {
 public:
  // What the engine writes as it opens the profile, besides rewriting its storage's logs.
  static constexpr std::uint64_t k_room_to_open = 1u << 20;
  // What a change of the pages' storage needs, asked while the program runs.
  static constexpr std::uint64_t k_room_to_change = 64u << 10;

  ProfilePlacement(ProfileFolder& folder, LogSink& log) : folder_(folder), log_(log) {}

  ProfileChoice choose();
  bool keeps_changes();

 private:
  ProfileFolder& folder_;
  LogSink& log_;
  ProfilePlace place_ = ProfilePlace::Disk;
};

}  // namespace vemora
