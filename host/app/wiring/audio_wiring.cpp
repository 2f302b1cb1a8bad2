#include "app/wiring/command_wiring.h"

namespace vemora {

void wire_audio_commands(CommandBodies&, WiringContext&) {}

}  // namespace vemora
