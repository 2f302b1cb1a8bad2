/*
 * Runs a program either to its end, collecting its output, or detached with its output discarded.
 */
#include "linux/spawned_programs.h"

#include <cstring>

#include "linux/child_process.h"

namespace vemora {

std::optional<std::string> SpawnedPrograms::run_captured(const std::string& program,
                                                         const std::vector<std::string>& arguments) {
  auto child = spawn_child(program, arguments, true, false);
  if (!child) return std::nullopt;
  // Reading comes before the wait, since a child blocked on a full pipe would never exit. Its exit
  // status is not reported.
  std::string out = drain(child.value().out, 1 << 20);
  wait_child(child.value().pid);
  return out;
}

std::optional<std::string> SpawnedPrograms::start_detached(const std::string& program,
                                                           const std::vector<std::string>& arguments) {
  // Zero means started; otherwise the errno value becomes the returned text.
  if (int error = start_and_reap(program, arguments, ChildStream::Null, ChildStream::Null))
    return std::string(std::strerror(error));
  return std::nullopt;
}

}  // namespace vemora
