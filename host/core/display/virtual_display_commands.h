#pragma once
#include <memory>

#include "core/commands/command_bodies.h"
#include "core/display/display_device_control.h"
#include "core/drivers/display_driver.h"

namespace vemora {

// The probes, install, removal and device commands of the virtual display. All of them run on
// the calling (UI) thread and hold it, the elevated runs included.
void bind_virtual_display_commands(CommandBodies& bodies, std::shared_ptr<VirtualDisplayDriver> driver,
                                   std::shared_ptr<DisplayDeviceControl> control);

}  // namespace vemora
