/*
 * Looks for a lock by device and inode, because /proc/locks names files by number and not by path.
 */
#include "linux/held_file_locks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vemora {

bool holds_file_lock(pid_t pid, const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return false;
  // The kernel's own notation, hexadecimal device numbers and a decimal inode: major 8, minor 1,
  // inode 1234 gives "08:01:1234".
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: POSIX  ADVISORY  WRITE 4242 fe:00:1234 0 EOF"; a waiting lock reads "1: -> POSIX ...".
    std::istringstream fields(line);
    std::string number, kind, mode, access, holder, where;
    fields >> number >> kind;
    // A waiter does not hold the lock, and its arrow would shift the later fields by one.
    if (kind == "->") continue;
    fields >> mode >> access >> holder >> where;
    if (holder == std::to_string(pid) && where == device) return true;
  }
  return false;
}

}  // namespace vemora
