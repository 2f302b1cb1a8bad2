/*
 * Declares the window port on Qt. Windows are reached by label through the host, which must
 * outlive this object, and their state is read afresh each time. The one thing kept here between
 * calls is the click-through handling of frames.
 */
#pragma once
#include "linux/qt/service_host.h"
#include "linux/qt/x11_frame_click_through.h"
#include "ports/window_control.h"

namespace vemora {

// The program's windows on Qt: QWidget geometry and states, QWindow flags and system moves.
class QtWindowControl : public WindowControl {
 public:
  explicit QtWindowControl(ServiceHost& host) : host_(host) {}

  std::vector<std::string> labels() override;
  std::vector<ScreenInfo> screens() override;
  // Empty when Qt reports no primary screen.
  std::optional<ScreenInfo> primary_screen() override;
  PixelPoint cursor_position() override;

  bool has_window(const std::string& label) override { return host_.window(label) != nullptr; }
  // An unknown label gives a default WindowState, so has_window is the way to tell it from a real
  // one.
  WindowState state(const std::string& label) override;
  void set_hints(const std::string& label, const WindowHints& hints) override;
  void set_resizable(const std::string& label, bool resizable) override;
  void set_min_size(const std::string& label, std::optional<PixelSize> size) override;
  void set_max_size(const std::string& label, std::optional<PixelSize> size) override;
  void resize(const std::string& label, PixelSize size) override;
  void move(const std::string& label, PixelPoint corner) override;
  void close(const std::string& label) override;
  void destroy(const std::string& label) override;
  void minimize(const std::string& label) override;
  void set_maximized(const std::string& label, bool maximized) override;
  // False when there is no such window or the move could not be started.
  bool start_move(const std::string& label) override;
  bool start_resize(const std::string& label, WindowEdges edges) override;

 private:
  ServiceHost& host_;
  // Updated by set_hints for windows that already have a native handle.
  X11FrameClickThrough frames_;
};

}  // namespace vemora
