#pragma once
#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <map>
#include <vector>

class QWindow;

namespace vemora {

// Lets the pointer through the window manager's frames of a click-through window as well.
// Openbox, kwin and xfwm4 put each client in frame windows of the same size: with only the
// client's input shape empty, a click lands on the frame, which focuses the program instead of
// reaching the window below. While a window is click-through its frames get an empty input
// shape too, again after the window manager reparents the window or reshapes a frame, and the
// whole frame back when it ends. No-op off X11 or without the shape extension.
class X11FrameClickThrough : public QAbstractNativeEventFilter {
 public:
  X11FrameClickThrough();
  ~X11FrameClickThrough() override;
  X11FrameClickThrough(const X11FrameClickThrough&) = delete;
  X11FrameClickThrough& operator=(const X11FrameClickThrough&) = delete;

  void set(QWindow* window, bool click_through);
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  void shape_frames(std::uint32_t client);
  void release_frames(std::uint32_t client);

  // Click-through clients and the frames last given an empty input shape for each.
  std::map<std::uint32_t, std::vector<std::uint32_t>> frames_;
  std::uint8_t shape_notify_ = 0;
  bool installed_ = false;
};

}  // namespace vemora
