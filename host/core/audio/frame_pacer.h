#pragma once
#include <chrono>
#include <cstdint>

namespace vemora {

// Counts the 48 kHz frames that are due on the steady clock since `start`. After a stall of
// more than `max_backlog` the missed time is skipped rather than sent in one burst.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint64_t k_rate = 48000;

  FramePacer(Clock::time_point start, std::uint64_t max_backlog_frames)
      : start_(start), max_backlog_(max_backlog_frames) {}

  std::uint64_t due(Clock::time_point now) {
    if (now <= start_) return 0;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
    std::uint64_t total = static_cast<std::uint64_t>(elapsed) * k_rate / 1000000;
    if (total > sent_ + max_backlog_) sent_ = total - max_backlog_;
    return total - sent_;
  }
  void sent(std::uint64_t frames) { sent_ += frames; }

 private:
  Clock::time_point start_;
  std::uint64_t max_backlog_;
  std::uint64_t sent_ = 0;
};

}  // namespace vemora
