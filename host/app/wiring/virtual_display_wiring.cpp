#include "app/wiring/command_wiring.h"

namespace vemora {

void wire_virtual_display_commands(CommandBodies&, WiringContext&) {}

}  // namespace vemora
