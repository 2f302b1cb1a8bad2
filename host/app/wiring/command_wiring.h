#pragma once
#include "core/commands/command_bodies.h"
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

// Every command body, bound to its Linux adapter. Each subsystem fills its own commands.
CommandBodies make_command_bodies(WiringContext& context);

void wire_shell_commands(CommandBodies& bodies, WiringContext& context);
void wire_auth_commands(CommandBodies& bodies, WiringContext& context);
void wire_audio_commands(CommandBodies& bodies, WiringContext& context);
void wire_wav_dump_commands(CommandBodies& bodies, WiringContext& context);
void wire_virtual_mic_commands(CommandBodies& bodies, WiringContext& context);
void wire_virtual_display_commands(CommandBodies& bodies, WiringContext& context);

}  // namespace vemora
