/*
 * Copies the machine field of uname, or returns nothing when it fails.
 */
#include "linux/kernel_machine.h"

#include <sys/utsname.h>

namespace vemora {

std::optional<std::string> kernel_machine() {
  struct utsname names {};
  if (uname(&names) != 0) return std::nullopt;
  return std::string(names.machine);
}

}  // namespace vemora
