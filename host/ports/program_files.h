#pragma once
#include <string>

#include "base/outcome.h"

namespace vemora {

// Where the program's files are, and the private folders it makes for one run.
class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;
  // The folder of the running executable; the system's reason when it cannot be found.
  virtual Outcome<std::string> resource_dir() = 0;
  // A new folder only this user can enter (mode 0700), with a name nobody can guess.
  virtual Outcome<std::string> create_private_dir() = 0;
};

}  // namespace vemora
