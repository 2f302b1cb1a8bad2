#pragma once
#include "ports/new_files.h"

namespace vemora {

// Creates files with O_CREAT | O_EXCL | O_NOFOLLOW: an existing file or a planted link of the
// same name is refused, never replaced or followed. Mode 0600: what we save is the user's alone.
class ExclusiveNewFiles : public NewFiles {
 public:
  Outcome<std::unique_ptr<WritableFile>> create_new(const std::string& path) override;
};

}  // namespace vemora
