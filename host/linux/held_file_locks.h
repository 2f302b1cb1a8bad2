#pragma once
#include <sys/types.h>

#include <string>

namespace vemora {

// Whether process `pid` holds a lock (flock or fcntl) on the file at `path`, as /proc/locks
// tells it; false when the file or /proc/locks cannot be read.
bool holds_file_lock(pid_t pid, const std::string& path);

}  // namespace vemora
