#pragma once
#include "base/state_store.h"
#include "core/audio/audio_capture_state.h"
#include "core/commands/command_bodies.h"
#include "core/display/virtual_display_state.h"
#include "core/vmic/virtual_mic_state.h"
#include "core/wav/wav_dump_state.h"
#include "ports/event_sink.h"
#include "ports/log_sink.h"
#include "ports/shell_system.h"

namespace vemora {

// What the command bodies' adapters are built from. `windows` is null in the headless runner.
struct WiringContext {
  EventSink& events;
  LogSink& log;
  WindowPlacer* windows = nullptr;
};

// Every command body, bound to its Linux adapter and to its managed state, which `states` holds
// by now. Each subsystem fills its own commands.
CommandBodies make_command_bodies(WiringContext& context, const StateStore& states);

void wire_shell_commands(CommandBodies& bodies, WiringContext& context);
void wire_auth_commands(CommandBodies& bodies, WiringContext& context);
void wire_audio_commands(CommandBodies& bodies, WiringContext& context, AudioCaptureState& state);
void wire_wav_dump_commands(CommandBodies& bodies, WiringContext& context, WavDumpState& state);
void wire_virtual_mic_commands(CommandBodies& bodies, WiringContext& context, VirtualMicState& state);
void wire_virtual_display_commands(CommandBodies& bodies, WiringContext& context, VirtualDisplayState& state);

}  // namespace vemora
