#pragma once
#include <memory>
#include <string>

#include "core/commands/command_bodies.h"
#include "core/drivers/vmic_driver.h"
#include "core/vmic/virtual_mic_state.h"

namespace vemora {

// The diagnosis report: both probes, a blank line, the listing's heading and the listing.
std::string build_vmic_diagnostics(VirtualMicDriver& driver);

// The six driver commands on `driver`: the probe of installation and the settings page on the
// calling thread, the rest on the blocking pool with their join-error replies. Removal first
// lets go of the ring in `state`.
void bind_vmic_driver_commands(CommandBodies& bodies, std::shared_ptr<VirtualMicDriver> driver, VirtualMicState& state);

}  // namespace vemora
