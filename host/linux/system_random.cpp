/*
 * Fills a span from getrandom, looping because one call may give fewer bytes; after false the span
 * may be partly filled.
 */
#include "linux/system_random.h"

#include <sys/random.h>

#include <cerrno>

#include "linux/interrupted_calls.h"

namespace vemora {

bool SystemRandom::fill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = retry_interrupted([&] { return getrandom(out.data() + done, out.size() - done, 0); });
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace vemora
