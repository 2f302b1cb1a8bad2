#pragma once
#include "ports/stand_ins.h"

namespace vemora {

// Stand-ins as processes of this user, found through /proc by their executable's file name and
// the instance in their environment. A started one runs in a session of its own and is handed
// to init at once, so it outlives this program and leaves no zombie behind.
class ProcStandIns : public StandInProcesses {
 public:
  std::vector<std::uint32_t> running(const StandInProgram& program) override;
  Outcome<std::uint32_t> start(const StandInProgram& program, const std::string& log_path) override;
  bool alive(std::uint32_t pid) override;
  void stop(std::uint32_t pid, bool force) override;
};

}  // namespace vemora
