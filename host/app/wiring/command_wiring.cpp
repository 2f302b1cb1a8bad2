/*
 * Builds the complete set of command bodies by letting each subsystem fill its own part of one
 * CommandBodies, handing over the managed state where a subsystem has some.
 */
#include "app/wiring/command_wiring.h"

namespace vemora {

namespace {

// The result is dereferenced unchecked, so T has to be in the store already.
template <typename T>
T& managed(const StateStore& states) {
  // Registered at start-up, before the bodies are built.
  return *states.get<T>();
}

}  // namespace

CommandBodies make_command_bodies(WiringContext& context, const StateStore& states) {
  CommandBodies bodies;
  wire_shell_commands(bodies, context);
  wire_auth_commands(bodies, context);
  // From here on the bodies keep references to the managed states, so the states must outlive the
  // bodies.
  wire_audio_commands(bodies, context, managed<AudioCaptureState>(states));
  wire_wav_dump_commands(bodies, context, managed<WavDumpState>(states));
  wire_virtual_mic_commands(bodies, context, managed<VirtualMicState>(states));
  wire_virtual_display_commands(bodies, context, managed<VirtualDisplayState>(states));
  return bodies;
}

}  // namespace vemora
