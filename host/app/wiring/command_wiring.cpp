#include "app/wiring/command_wiring.h"

namespace vemora {

CommandBodies make_command_bodies(WiringContext& context) {
  CommandBodies bodies;
  wire_shell_commands(bodies, context);
  wire_auth_commands(bodies, context);
  wire_audio_commands(bodies, context);
  wire_wav_dump_commands(bodies, context);
  wire_virtual_mic_commands(bodies, context);
  wire_virtual_display_commands(bodies, context);
  return bodies;
}

}  // namespace vemora
