#pragma once
#include "ports/process_table.h"

namespace vemora {

// Reads /proc/<pid>/stat and /proc/<pid>/exe (or comm) for every process.
class ProcProcessTable : public ProcessTable {
 public:
  std::vector<ProcessEntry> snapshot() override;
  std::uint32_t current_pid() override;
};

}  // namespace vemora
