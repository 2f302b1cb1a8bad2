/*
 * Binds the virtual microphone's audio commands, its driver commands and the two queries about
 * programs that use a microphone. The audio commands and the driver adapters use separate
 * PosixSharedSections objects made from the same optional ring name, so both sides refer to the
 * same ring. The audio and driver commands also share the managed VirtualMicState, held by
 * reference.
 */
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "app/wiring/command_wiring.h"
#include "core/consumers/microphone_consumer.h"
#include "core/drivers/stand_in_vmic_driver.h"
#include "core/drivers/vmic_driver_commands.h"
#include "core/vmic/virtual_mic_commands.h"
#include "linux/executable_files.h"
#include "linux/posix_process.h"
#include "linux/posix_shared_section.h"
#include "linux/proc_process_table.h"
#include "linux/proc_stand_ins.h"
#include "linux/pulse_server_devices.h"
#include "linux/pulse_source_outputs.h"
#include "linux/spawned_programs.h"
#include "linux/xdg_autostart.h"

namespace vemora {

namespace {

// The driver's part on Linux: the stand-in vemora-vmicd beside the program, no elevation.
struct StandInDriverAdapters {
  // The driver is built from the adapters above it, so it stays the last member.
  ExecutableFiles files;
  XdgAutostart autostart;
  ProcStandIns processes;
  PulseServerDevices devices;
  PosixSharedSections sections;
  SpawnedPrograms launcher;
  SystemSleeper sleeper;
  StandInVmicDriver driver;

  explicit StandInDriverAdapters(const std::optional<std::string>& ring)
      : sections(ring), driver({files, autostart, processes, devices, sections, launcher, sleeper}, ring, getpid()) {}
};

}  // namespace

void wire_virtual_mic_commands(CommandBodies& bodies, WiringContext&, VirtualMicState& state) {
  std::optional<std::string> ring_object;
  // An unset and an empty variable both leave ring_object without a value, so an empty name is
  // never passed on.
  if (const char* name = std::getenv(k_vmic_ring_env); name && *name) ring_object = name;
  auto sections = std::make_shared<PosixSharedSections>(ring_object);
  // VirtualMicCommands gets a plain reference to the sections and does not own them. That is why
  // the closures below capture sections as well, though their code never names it; without it the
  // object would be destroyed when this function returns.
  auto vmic = std::make_shared<VirtualMicCommands>(*sections);

  bodies.virtual_mic_start = [sections, vmic, &state] { return vmic->start(state); };
  bodies.virtual_mic_stop = [sections, vmic, &state] { return vmic->stop(state); };
  bodies.virtual_mic_write = [sections, vmic, &state](const std::string& samples_b64) {
    return vmic->write(samples_b64, state);
  };
  // Unlike the other three, this body does not use the managed state.
  bodies.virtual_mic_consumer_pos = [sections, vmic] { return vmic->consumer_pos(); };

  auto stand_in = std::make_shared<StandInDriverAdapters>(ring_object);
  // The pointer leads to the driver but owns all of stand_in, so the driver's adapters live as
  // long as the driver commands do.
  bind_vmic_driver_commands(bodies, std::shared_ptr<VirtualMicDriver>(stand_in, &stand_in->driver), state);

  auto capture = std::make_shared<PulseMicrophoneSessions>();
  auto processes = std::make_shared<ProcProcessTable>();
  // Both queries share one session reader and one process table, which live as long as either
  // closure.
  bodies.active_microphone_consumers = [capture, processes] { return scan_active_consumers(*capture, *processes); };
  bodies.virtual_mic_consumer_apps = [capture, processes] { return list_vmic_consumer_apps(*capture, *processes); };
}

}  // namespace vemora
