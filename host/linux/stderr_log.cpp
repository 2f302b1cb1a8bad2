/*
 * Sends each line, its newline and the flush to stderr under one lock.
 */
#include "linux/stderr_log.h"

#include <cstdio>

namespace vemora {

void StderrLog::line(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace vemora
