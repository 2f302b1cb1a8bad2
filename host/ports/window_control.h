#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vemora {

// Logical pixels of the window system unless a name says otherwise.
struct PixelPoint {
  int x = 0;
  int y = 0;
};
struct PixelSize {
  int width = 0;
  int height = 0;
};
struct PixelRect {
  PixelPoint corner;
  PixelSize size;
};

struct ScreenInfo {
  std::string name;
  PixelRect geometry;
  PixelRect work_area;  // without panels and docks
  double scale = 1.0;   // physical pixels per logical pixel
};

// The window-manager hints the page can change; every other hint of a window stays as it is.
struct WindowHints {
  bool frameless = false;
  bool stays_on_top = false;
  bool transparent_for_input = false;
  bool customized = false;  // only the buttons named below, not the default set
  bool system_menu = false;
  bool minimize_button = false;
  bool maximize_button = false;
  bool close_button = false;
};

struct WindowState {
  double scale = 1.0;
  PixelPoint content_corner;  // global position of the content's top-left corner
  PixelRect frame;            // with the decorations
  PixelSize content_size;
  std::optional<ScreenInfo> screen;
  std::string title;
  int background_lightness = 255;  // of the window's palette, 0..255
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool resizable = true;
  bool visible = false;
  bool enabled = true;
  WindowHints hints;
};

struct WindowEdges {
  bool top = false;
  bool bottom = false;
  bool left = false;
  bool right = false;
};

// The program's top-level windows, by label. Operations on a label that names no window do
// nothing.
class WindowControl {
 public:
  virtual ~WindowControl() = default;

  virtual std::vector<std::string> labels() = 0;
  virtual std::vector<ScreenInfo> screens() = 0;
  virtual std::optional<ScreenInfo> primary_screen() = 0;
  virtual PixelPoint cursor_position() = 0;

  virtual bool has_window(const std::string& label) = 0;
  virtual WindowState state(const std::string& label) = 0;
  virtual void set_hints(const std::string& label, const WindowHints& hints) = 0;
  virtual void set_resizable(const std::string& label, bool resizable) = 0;
  virtual void set_min_size(const std::string& label, std::optional<PixelSize> size) = 0;
  virtual void set_max_size(const std::string& label, std::optional<PixelSize> size) = 0;
  virtual void resize(const std::string& label, PixelSize size) = 0;
  // Places the frame's top-left corner.
  virtual void move(const std::string& label, PixelPoint corner) = 0;
  virtual void close(const std::string& label) = 0;
  virtual void destroy(const std::string& label) = 0;
  virtual void minimize(const std::string& label) = 0;
  virtual void set_maximized(const std::string& label, bool maximized) = 0;
  // False when the window system refuses to let the user move or resize the window.
  virtual bool start_move(const std::string& label) = 0;
  virtual bool start_resize(const std::string& label, WindowEdges edges) = 0;
};

}  // namespace vemora
