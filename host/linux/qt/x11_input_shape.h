#pragma once

class QWindow;

namespace vemora {

// Gives a window back the X server's own input area: all of the window, at whatever size it
// takes later. Qt's xcb plugin ends click-through with an input shape of the window's size at
// that moment, which a later resize leaves behind. No-op off X11 or before the window is native.
void take_input_everywhere(QWindow* window);

}  // namespace vemora
