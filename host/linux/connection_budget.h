#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace vemora {

// The connections that all listeners of one factory may hold together. When every place is
// taken, a new connection takes that of the oldest one still waiting for its line, in whichever
// listener it is: one attempt's idle senders cannot lock out another attempt's callback. The
// displaced connection is shut down at once (which wakes its listener's poll) and closed by its
// own listener, which finds it displaced. Descriptors are closed here, under the lock, so that a
// number is never shut down after it was reused.
class ConnectionBudget {
 public:
  explicit ConnectionBudget(std::size_t total) : total_(total) {}

  // A place for `fd`, or nothing when every place is held by a connection whose line was read.
  std::optional<std::uint64_t> admit(int fd);
  // Its line was read: it keeps its place until it is answered. False when it was displaced.
  bool finish(std::uint64_t place);
  // A newer connection took its place; its listener closes it unanswered.
  bool displaced(std::uint64_t place);
  // Closes the connection and frees its place.
  void release(std::uint64_t place);

 private:
  struct Held {
    int fd;
    bool finished = false;
  };
  std::mutex mutex_;
  std::size_t total_;
  std::map<std::uint64_t, Held> held_;       // by age: places are numbered in order of arrival
  std::map<std::uint64_t, int> displaced_;  // shut down, not yet closed by their listener
  std::uint64_t next_ = 1;
};

}  // namespace vemora
