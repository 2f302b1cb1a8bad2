#include "app/wiring/command_wiring.h"

namespace vemora {

void wire_wav_dump_commands(CommandBodies&, WiringContext&) {}

}  // namespace vemora
