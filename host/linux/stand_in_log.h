#pragma once
#include <cstddef>
#include <string_view>

namespace vemora {

// The stand-ins run for a whole session with their output in a file: a fault that repeats (a
// client sending bad records in a loop) must not fill the disk. Every line of the process
// counts against one budget; the line that would pass it is replaced by a note, and the rest
// are dropped.
inline constexpr std::size_t k_stand_in_log_budget = 1 << 20;

// "[program] text" and a line break to standard error, while the budget lasts.
void stand_in_log(std::string_view program, std::string_view text);

// Lines to `fd` within `budget` bytes; each call answers the bytes written.
class BoundedLineWriter {
 public:
  BoundedLineWriter(int fd, std::size_t budget) : fd_(fd), left_(budget) {}
  std::size_t line(std::string_view program, std::string_view text);

 private:
  int fd_;
  std::size_t left_;
  bool full_ = false;
};

}  // namespace vemora
