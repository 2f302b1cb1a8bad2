#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/accelerator.h"
#include "base/reply.h"
#include "ports/key_grabber.h"

namespace vemora {

enum class KeyState { Pressed, Released };

// A `global-shortcut` event for the page of one window.
struct ShortcutEvent {
  std::string window_label;
  Json payload;  // {shortcut, id, state}
};

// The shortcuts the pages registered, keyed by their canonical form, with the page's handler
// id and the window to tell. Used on the UI thread only.
class ShortcutRegistry {
 public:
  explicit ShortcutRegistry(KeyGrabber& grabber) : grabber_(grabber) {}
  ShortcutRegistry(const ShortcutRegistry&) = delete;
  ShortcutRegistry& operator=(const ShortcutRegistry&) = delete;

  Outcome<bool> is_registered(std::string_view text) const;
  // All or nothing: on a failure no shortcut of the list stays registered. Nothing on success,
  // else the failure's message.
  std::optional<std::string> register_all(const std::vector<std::string>& texts, std::uint32_t handler,
                                          const std::string& window_label);
  // All or nothing as well.
  std::optional<std::string> unregister(const std::vector<std::string>& texts);
  void unregister_all();

  // A key went down or up. A press counts once until its release, however often the key repeats;
  // a release ends every held shortcut on that key, whatever modifiers are still down.
  std::vector<ShortcutEvent> on_key(const Accelerator& key, KeyState state);

 private:
  struct Registration {
    Accelerator accelerator;
    std::string text;  // as the page wrote it
    std::uint32_t handler = 0;
    std::string window_label;
    bool held = false;
  };
  static ShortcutEvent event_for(const Registration& r, KeyState state);

  KeyGrabber& grabber_;
  std::map<std::string, Registration> registered_;
};

}  // namespace vemora
