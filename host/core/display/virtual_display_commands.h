#pragma once
#include <memory>

#include "core/commands/command_bodies.h"
#include "core/display/display_device_control.h"

namespace vemora {

// The device commands of the virtual display (plug in and out, mode, placement). All of them run
// on the calling (UI) thread and hold it.
void bind_virtual_display_commands(CommandBodies& bodies, std::shared_ptr<DisplayDeviceControl> control);

}  // namespace vemora
