#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace vemora {

// An event that may repeat many times a second, for a log that must last a whole session: the
// first one is reported at once, later ones are tallied and reported together once `interval`
// has passed since the last report.
class ThrottledTally {
 public:
  using Clock = std::chrono::steady_clock;
  struct Report {
    std::uint64_t count;              // events since the last report
    std::chrono::milliseconds longest;  // the longest of them
  };

  explicit ThrottledTally(Clock::duration interval) : interval_(interval) {}

  void add(std::chrono::milliseconds length) {
    ++count_;
    longest_ = std::max(longest_, length);
  }

  // The tally when some is pending and the last report is at least `interval` ago.
  std::optional<Report> due(Clock::time_point now) {
    if (count_ == 0 || (last_report_ && now - *last_report_ < interval_)) return std::nullopt;
    last_report_ = now;
    return take();
  }

  // Whatever is pending, at once: for the moment the events stop mattering.
  std::optional<Report> flush(Clock::time_point now) {
    if (count_ == 0) return std::nullopt;
    last_report_ = now;
    return take();
  }

 private:
  Report take() {
    Report report{count_, longest_};
    count_ = 0;
    longest_ = {};
    return report;
  }

  Clock::duration interval_;
  std::optional<Clock::time_point> last_report_;
  std::uint64_t count_ = 0;
  std::chrono::milliseconds longest_{};
};

}  // namespace vemora
