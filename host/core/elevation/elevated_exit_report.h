#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// pkexec ends with 126 or 127 of its own (prompt dismissed, not authorized), and so may the
// program it runs. A small shell wrapper, run elevated in the program's place, tells them apart:
// it reports "missing" when the program cannot be found, and "exit N" with the program's exit
// status, on a line of its own, after it ran. Exit statuses carry 8 bits; a program that needs more (3010: done, restart
// needed) writes its whole code in decimal on descriptor 3, which counts when its low 8 bits are
// the status.
std::string elevated_wrapper_script();

struct ElevatedExitReport {
  enum class Kind { NotReached, Missing, Exited } kind = Kind::NotReached;
  std::uint32_t code = 0;  // when Exited
};

// Reads what the wrapper wrote (at most a few lines); NotReached when it never ran the program,
// which leaves pkexec's own status to judge.
ElevatedExitReport read_elevated_exit_report(std::string_view output);

}  // namespace vemora
