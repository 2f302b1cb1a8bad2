#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "ports/outcome.h"

namespace vemora {

// A child started with posix_spawnp, without a shell: standard input from /dev/null, and each
// of standard output and error either captured through a pipe or sent to /dev/null.
struct ChildProcess {
  pid_t pid = -1;
  int out = -1;  // read end of the captured standard output, or -1
  int err = -1;  // read end of the captured standard error, or -1
};

// The child, or the errno of why it could not be started.
Outcome<ChildProcess, int> spawn_child(const std::string& program, const std::vector<std::string>& arguments,
                                       bool capture_out, bool capture_err);

// Reads the pipe to its end and closes it; keeps at most the last `limit` bytes.
std::string drain(int fd, std::size_t limit);

// Waits for the child: its exit status, 128 + the signal that ended it, or the errno of a
// failed wait.
Outcome<int, int> wait_child(pid_t pid);

}  // namespace vemora
