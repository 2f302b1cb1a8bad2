/*
 * Each admitted connection waits in held_, is marked by finish and leaves through release, while
 * one pushed out by a newer arrival moves to displaced_ and stays there until its release. One
 * mutex covers both maps, so a place number is never in both.
 */
#include "linux/connection_budget.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vemora {

std::optional<std::uint64_t> ConnectionBudget::admit(int fd) {
  std::lock_guard lock(mutex_);
  if (held_.size() >= total_) {
    // Begins at the lowest number and passes over finished places: with total_ 2, place 1 finished
    // and place 2 waiting, the newcomer gets 3 and 2 is displaced.
    auto oldest = held_.begin();
    while (oldest != held_.end() && oldest->second.finished) ++oldest;
    if (oldest == held_.end()) return std::nullopt;
    ::shutdown(oldest->second.fd, SHUT_RDWR);
    displaced_.emplace(oldest->first, oldest->second.fd);
    held_.erase(oldest);
  }
  std::uint64_t place = next_++;
  held_.emplace(place, Held{fd});
  return place;
}

bool ConnectionBudget::finish(std::uint64_t place) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(place);
  if (it == held_.end()) return false;
  it->second.finished = true;
  return true;
}

bool ConnectionBudget::displaced(std::uint64_t place) {
  std::lock_guard lock(mutex_);
  return displaced_.contains(place);
}

void ConnectionBudget::release(std::uint64_t place) {
  std::lock_guard lock(mutex_);
  if (auto it = held_.find(place); it != held_.end()) {
    ::close(it->second.fd);
    held_.erase(it);
  } else if (auto gone = displaced_.find(place); gone != displaced_.end()) {
    ::close(gone->second);
    displaced_.erase(gone);
  }
}

}  // namespace vemora
