#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace vemora {

// The pointer's position in physical pixels, relative to the primary monitor's top-left corner.
class CursorReader {
 public:
  virtual ~CursorReader() = default;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> cursor_position() = 0;
};

// Places a window by its outer rectangle (physical pixels, same space as the cursor) without
// raising or activating it.
class WindowPlacer {
 public:
  virtual ~WindowPlacer() = default;
  // Nothing on success, else the system's message text.
  virtual std::optional<std::string> set_outer_geometry(const std::string& window_label, std::int32_t x,
                                                        std::int32_t y, std::int32_t width, std::int32_t height) = 0;
};

// Opens a web address in the user's browser. `failed` (when set) hears, on any thread, that the
// browser could not be started: the opener could not run, or it ended at once with a failure.
class BrowserLauncher {
 public:
  using Failed = std::function<void(const std::string& reason)>;
  virtual ~BrowserLauncher() = default;
  virtual void open(const std::string& url, Failed failed) = 0;
};

}  // namespace vemora
