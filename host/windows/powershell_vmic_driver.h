#pragma once
#include <cstdint>

#include "core/drivers/vmic_driver.h"
#include "ports/elevated_runner.h"
#include "ports/program_files.h"
#include "ports/program_launcher.h"
#include "windows/machine_registry.h"

namespace vemora {

// The virtual audio driver the Windows way: a kernel driver package in the resource folder,
// staged by pnputil and its device made by devcon, in elevated PowerShell scripts whose logs are
// read back from a private folder; probes through the service key and PowerShell.
class PowerShellVmicDriver : public VirtualMicDriver {
 public:
  PowerShellVmicDriver(ProgramFiles& files, ElevatedRunner& runner, ProgramLauncher& launcher,
                       MachineRegistry& registry, bool arm64, std::uint32_t pid)
      : files_(files), runner_(runner), launcher_(launcher), registry_(registry), arm64_(arm64), pid_(pid) {}

  bool is_installed() override;
  bool is_loaded() override;
  DriverRunOutcome install() override;
  DriverRunOutcome uninstall() override;
  std::string listing_heading() override;
  std::optional<std::string> device_listing() override;
  std::optional<std::string> open_privacy_settings() override;

 private:
  ProgramFiles& files_;
  ElevatedRunner& runner_;
  ProgramLauncher& launcher_;
  MachineRegistry& registry_;
  bool arm64_;
  std::uint32_t pid_;
};

}  // namespace vemora
