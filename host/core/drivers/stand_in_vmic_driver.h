#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/drivers/stand_in_runs.h"
#include "core/drivers/vmic_driver.h"
#include "ports/audio_server_devices.h"
#include "ports/main_window.h"
#include "ports/program_files.h"
#include "ports/program_launcher.h"
#include "ports/shared_section.h"
#include "ports/stand_ins.h"

namespace vemora {

struct StandInVmicPorts {
  ProgramFiles& files;
  SessionAutostart& autostart;
  StandInProcesses& processes;
  AudioServerDevices& devices;
  SharedSections& sections;
  ProgramLauncher& launcher;
  Sleeper& sleeper;
};

// The virtual audio driver where the stand-in vemora-vmicd plays its part: installing registers
// it to start with the user's session and starts it now (one per ring), removing stops it and
// takes the registration and its source away. Nothing here needs administrator rights. The
// runs report exit codes as the driver scripts do: 10 registration refused, 20 the stand-in
// did not start or its source stays, 30 not verified afterwards (install) or the registration
// stays (removal).
class StandInVmicDriver : public VirtualMicDriver {
 public:
  // `ring` is the ring's object name when it is overridden.
  StandInVmicDriver(StandInVmicPorts ports, std::optional<std::string> ring, std::uint32_t pid)
      : ports_(ports), ring_(std::move(ring)), pid_(pid) {}

  bool is_installed() override;
  bool is_loaded() override;
  DriverRunOutcome install() override;
  DriverRunOutcome uninstall() override;
  std::string listing_heading() override;
  std::optional<std::string> device_listing() override;
  std::optional<std::string> open_privacy_settings() override;

  static constexpr const char* k_program = "vemora-vmicd";
  static constexpr const char* k_source_description = "Vemora Virtual Microphone";
  // Checks of the source while it comes up or goes away, one per 100 ms.
  static constexpr int k_up_checks = 100;
  static constexpr int k_gone_checks = 50;

 private:
  StandInProgram program(const std::string& resource_dir) const;
  bool source_present();
  StandInRunPorts run_ports() const { return {ports_.files, ports_.autostart, ports_.processes, ports_.sleeper}; }

  StandInVmicPorts ports_;
  std::optional<std::string> ring_;
  std::uint32_t pid_;
};

}  // namespace vemora
