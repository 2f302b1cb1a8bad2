#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemora {

// One running process, as a system-wide snapshot shows it.
struct ProcessEntry {
  std::uint32_t pid = 0;
  std::uint32_t parent_pid = 0;
  std::string executable;  // file name of the program, without folders ("chromium", "QtWebEngineProcess")
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // A snapshot of every process; empty when it cannot be taken.
  virtual std::vector<ProcessEntry> snapshot() = 0;
  virtual std::uint32_t current_pid() = 0;
};

// The process `root` and all its descendants in `entries` (root included even when absent).
std::vector<std::uint32_t> process_tree(const std::vector<ProcessEntry>& entries, std::uint32_t root);

}  // namespace vemora
