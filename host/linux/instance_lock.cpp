/*
 * Takes or queries one lock over a whole file through fcntl.
 */
#include "linux/instance_lock.h"

#include <fcntl.h>
#include <unistd.h>

namespace vemora {

namespace {

// Length 0 means up to the end, however far the file grows. The zeroed l_pid is required by the
// F_OFD commands.
struct flock whole_file(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

bool take_instance_lock(int fd) {
  struct flock lock = whole_file(F_WRLCK);
  return fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool instance_lock_held(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A read lock conflicts only with a write lock; F_OFD_GETLK sets F_UNLCK when nothing conflicts.
  struct flock lock = whole_file(F_RDLCK);
  bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace vemora
