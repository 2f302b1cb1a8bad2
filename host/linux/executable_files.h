#pragma once
#include "ports/program_files.h"

namespace vemora {

// The folder of /proc/self/exe; private folders made by mkdtemp below $TMPDIR (or /tmp).
class ExecutableFiles : public ProgramFiles {
 public:
  Outcome<std::string> resource_dir() override;
  Outcome<std::string> create_private_dir() override;
};

}  // namespace vemora
