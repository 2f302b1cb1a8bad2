#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vemora {

// X autorepeat sends a release and a press with the same server time while the key stays down.
// A release whose key is already up when it is handled (the program ran late) may still be such
// a repeat: it is held until the events read with it have been seen, and given up by `flush`.
class KeyRepeatFilter {
 public:
  enum class Release { Swallow, Hold };
  enum class Press {
    Pass,            // a new press
    Swallow,         // the repeat of a key still down: its held release is dropped too
    ReleaseThenPass  // the held release was real: report it, then this press
  };

  // `key_down`: the key is down now, so this release is a repeat.
  Release on_release(std::uint8_t keycode, std::uint32_t time, bool key_down);
  Press on_press(std::uint8_t keycode, std::uint32_t time);
  // The held releases that no repeat followed, in the order they came; none is held after.
  std::vector<std::uint8_t> flush();
  bool holding() const;

 private:
  struct Held {
    std::uint8_t keycode;
    std::uint32_t time;
    bool repeat;  // released while the key was down
  };
  std::vector<Held> held_;
};

}  // namespace vemora
