#pragma once
#include <cerrno>

namespace vemora {

// Makes a system call (read, write, recv, send, getrandom ...) again for as long as a signal
// interrupts it; answers the first result that is not an EINTR failure, with errno as that call
// left it.
template <typename Call>
auto retry_interrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace vemora
