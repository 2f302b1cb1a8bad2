#include "app/wiring/command_wiring.h"

namespace vemora {

void wire_shell_commands(CommandBodies&, WiringContext&) {}

}  // namespace vemora
