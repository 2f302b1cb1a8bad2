#pragma once
#include <memory>

#include "core/commands/command_bodies.h"
#include "core/drivers/display_driver.h"

namespace vemora {

// The probes, install and removal of the virtual display driver. All of them run on the calling
// (UI) thread and hold it, the elevated runs included.
void bind_display_driver_commands(CommandBodies& bodies, std::shared_ptr<VirtualDisplayDriver> driver);

}  // namespace vemora
