#pragma once
#include <string>

namespace vemora {

// The lock a stand-in holds on a file of its folder while it serves it. It is an open-file
// description lock, so that a look-up can ask whether it is held without taking it: a look-up
// that briefly took the lock itself made a stand-in starting at that moment believe another one
// served the folder, and quit.

// Takes the lock on the open file `fd` for as long as it stays open; false when another
// process holds it (or the system refuses).
bool take_instance_lock(int fd);

// Whether a process holds the lock on the file at `path` now; never takes it, never waits.
bool instance_lock_held(const std::string& path);

}  // namespace vemora
