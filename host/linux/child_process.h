#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

// Where a child's standard output or error goes.
enum class ChildStream {
  Null,     // /dev/null
  Capture,  // a pipe whose read end the caller gets
  Inherit,  // ours
};

// A child started with posix_spawnp, without a shell: standard input from /dev/null, standard
// output and error as asked, and no other descriptor of ours (the web engine keeps sockets,
// shared memory and profile files open that a child must neither hold nor keep alive).
struct ChildProcess {
  pid_t pid = -1;
  int out = -1;  // read end of the captured standard output, or -1
  int err = -1;  // read end of the captured standard error, or -1
};

// The child, or the errno of why it could not be started.
Outcome<ChildProcess, int> spawn_child(const std::string& program, const std::vector<std::string>& arguments,
                                       ChildStream out, ChildStream err);

inline Outcome<ChildProcess, int> spawn_child(const std::string& program, const std::vector<std::string>& arguments,
                                              bool capture_out, bool capture_err) {
  return spawn_child(program, arguments, capture_out ? ChildStream::Capture : ChildStream::Null,
                     capture_err ? ChildStream::Capture : ChildStream::Null);
}

// Reads the pipe to its end and closes it; keeps at most the last `limit` bytes.
std::string drain(int fd, std::size_t limit);

// Waits for the child: its exit status, 128 + the signal that ended it, or the errno of a
// failed wait.
Outcome<int, int> wait_child(pid_t pid);

// Starts the child and reaps it on a thread of its own, so that no zombie stays; its outcome
// is not looked at. The errno of why it could not be started, or 0.
int start_and_reap(const std::string& program, const std::vector<std::string>& arguments, ChildStream out,
                   ChildStream err);

}  // namespace vemora
