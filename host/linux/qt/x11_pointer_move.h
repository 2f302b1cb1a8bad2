#pragma once
#include <QtCore/qnamespace.h>

#include <optional>

class QWindow;

namespace vemora {

// Hands a move (no `edges`) or a resize of `window` to the window manager, which runs it with
// the pointer until the left button comes up. The page asks for it on a press, and by the time
// its request arrives a tap may be over: a window manager asked then waits for a release that
// has passed, and the window follows the pointer with no button held. So on X11 it is asked
// only while the X server has the button down; a release that comes after the request reaches
// the window before the window manager takes the pointer, and Qt then takes the request back.
// False when the window system refuses.
bool start_pointer_move(QWindow* window, std::optional<Qt::Edges> edges);

}  // namespace vemora
