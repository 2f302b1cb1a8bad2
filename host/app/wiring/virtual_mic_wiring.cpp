#include <cstdlib>
#include <memory>

#include "app/wiring/command_wiring.h"
#include "core/consumers/microphone_consumer.h"
#include "core/vmic/virtual_mic_commands.h"
#include "linux/posix_shared_section.h"
#include "linux/proc_process_table.h"
#include "linux/pulse_source_outputs.h"

namespace vemora {

void wire_virtual_mic_commands(CommandBodies& bodies, WiringContext&) {
  std::optional<std::string> ring_object;
  if (const char* name = std::getenv(k_vmic_ring_env); name && *name) ring_object = name;
  auto sections = std::make_shared<PosixSharedSections>(ring_object);
  auto vmic = std::make_shared<VirtualMicCommands>(*sections);

  bodies.virtual_mic_start = [sections, vmic](VirtualMicState& state) { return vmic->start(state); };
  bodies.virtual_mic_stop = [sections, vmic](VirtualMicState& state) { return vmic->stop(state); };
  bodies.virtual_mic_write = [sections, vmic](const std::string& samples_b64, VirtualMicState& state) {
    return vmic->write(samples_b64, state);
  };
  bodies.virtual_mic_consumer_pos = [sections, vmic] { return vmic->consumer_pos(); };

  auto capture = std::make_shared<PulseMicrophoneSessions>();
  auto processes = std::make_shared<ProcProcessTable>();
  bodies.active_microphone_consumers = [capture, processes] { return scan_active_consumers(*capture, *processes); };
  bodies.virtual_mic_consumer_apps = [capture, processes] { return list_vmic_consumer_apps(*capture, *processes); };
}

}  // namespace vemora
