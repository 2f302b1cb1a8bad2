#pragma once
#include "ports/program_launcher.h"

namespace vemora {

// Programs started with posix_spawnp (looked up on PATH), standard input from /dev/null, and
// descriptors 0-2 only.
class SpawnedPrograms : public ProgramLauncher {
 public:
  std::optional<std::string> run_captured(const std::string& program, const std::vector<std::string>& arguments) override;
  std::optional<std::string> start_detached(const std::string& program, const std::vector<std::string>& arguments) override;
};

}  // namespace vemora
