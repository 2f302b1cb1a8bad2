#pragma once
#include <cstdint>

#include "core/drivers/display_driver.h"
#include "ports/elevated_runner.h"
#include "ports/program_files.h"
#include "ports/program_launcher.h"

namespace vemora {

// The indirect display driver the Windows way: its package in the resource folder staged by
// pnputil and its root-enumerated adapter made by devcon, in elevated PowerShell scripts; the
// probes ask PnP through a hidden PowerShell.
class PowerShellDisplayDriver : public VirtualDisplayDriver {
 public:
  PowerShellDisplayDriver(ProgramFiles& files, ElevatedRunner& runner, ProgramLauncher& launcher, std::uint32_t pid)
      : files_(files), runner_(runner), launcher_(launcher), pid_(pid) {}

  bool is_installed() override;
  bool is_loaded() override;
  DriverRunOutcome install() override;
  DriverRunOutcome uninstall() override;

  // The build-time file that lists the driver folders shipped beside the executable.
  static constexpr const char* k_bundle_configuration = "windows-bundle.json";

 private:
  bool pnp_present(std::string_view filter);

  ProgramFiles& files_;
  ElevatedRunner& runner_;
  ProgramLauncher& launcher_;
  std::uint32_t pid_;
};

}  // namespace vemora
