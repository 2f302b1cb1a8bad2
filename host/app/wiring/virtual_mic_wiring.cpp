#include "app/wiring/command_wiring.h"

namespace vemora {

void wire_virtual_mic_commands(CommandBodies&, WiringContext&) {}

}  // namespace vemora
