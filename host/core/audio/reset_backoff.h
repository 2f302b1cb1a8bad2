#pragma once
#include <chrono>

namespace vemora {

// Counts recoverable resets and paces the re-opening: quick resets (attempts under 2 s) pause
// 50 ms, doubling up to 1 s; a reset after a long attempt starts over. The thirteenth quick
// reset in a row gives up.
class ResetBackoff {
 public:
  static constexpr auto k_quick_attempt = std::chrono::seconds(2);

  struct Decision {
    unsigned counter = 0;
    bool give_up = false;
    std::chrono::milliseconds pause{0};  // to sleep before the next attempt
  };

  Decision on_reset(bool quick);

 private:
  unsigned counter_ = 0;
  std::chrono::milliseconds backoff_{50};
};

}  // namespace vemora
