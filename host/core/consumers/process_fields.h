#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// What other programs wrote about themselves, as the process scan reads it: the lines of /proc
// and the properties of the sound server's clients and streams. Any text is accepted; what does
// not parse gives nothing.

// A process id as a decimal text ("application.process.id"): digits only, within 32 bits.
std::optional<std::uint32_t> parse_process_id(std::string_view text);

// The fields of a /proc/<pid>/stat line that the scan needs.
struct ProcStat {
  std::string command;  // between the parentheses; may itself hold spaces and parentheses
  std::uint32_t parent_pid = 0;
};
// "pid (comm) state ppid ...": the command ends at the last ')' of the line.
std::optional<ProcStat> parse_proc_stat(std::string_view line);

// The program's file name from the target of a /proc/<pid>/exe link: the part after the last
// '/', without the " (deleted)" that marks a replaced file.
std::string executable_of_link(std::string_view target);

}  // namespace vemora
