/*
 * Turns resets into pauses: quick resets in a row wait 50, 100, 200, 400, 800 and then 1000 ms, up
 * to the twelfth.
 */
#include "core/audio/reset_backoff.h"

#include <algorithm>

namespace vemora {

ResetBackoff::Decision ResetBackoff::on_reset(bool quick) {
  using std::chrono::milliseconds;
  counter_ = quick ? counter_ + 1 : 1;
  if (counter_ > 12) return {counter_, true, milliseconds(0)};
  milliseconds pause = quick ? backoff_ : milliseconds(50);
  backoff_ = std::min(pause * 2, milliseconds(1000));
  return {counter_, false, pause};
}

}  // namespace vemora
