/*
 * Tells X key repeats from real releases by remembering releases until a press of the same key or
 * a flush settles them.
 */
#include "core/shortcuts/key_repeat_filter.h"

#include <algorithm>

namespace vemora {

KeyRepeatFilter::Release KeyRepeatFilter::on_release(std::uint8_t keycode, std::uint32_t time, bool key_down) {
  // A repeat's release is kept too, so that the press sent with it is known.
  held_.push_back({keycode, time, key_down});
  return key_down ? Release::Swallow : Release::Hold;
}

KeyRepeatFilter::Press KeyRepeatFilter::on_press(std::uint8_t keycode, std::uint32_t time) {
  auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.keycode == keycode; });
  if (it == held_.end()) return Press::Pass;
  bool repeat = it->time == time;
  bool known_repeat = it->repeat;
  held_.erase(it);
  if (repeat) return Press::Swallow;
  // Different times mean a new press. A release marked as a repeat was already swallowed and needs
  // no report; a held one does.
  return known_repeat ? Press::Pass : Press::ReleaseThenPass;
}

bool KeyRepeatFilter::holding() const {
  return std::any_of(held_.begin(), held_.end(), [](const Held& h) { return !h.repeat; });
}

std::vector<std::uint8_t> KeyRepeatFilter::flush() {
  std::vector<std::uint8_t> keys;
  for (const auto& h : held_)
    if (!h.repeat) keys.push_back(h.keycode);
  held_.clear();
  return keys;
}

}  // namespace vemora
