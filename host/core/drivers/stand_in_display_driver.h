#pragma once
#include <cstdint>
#include <string>

#include "core/drivers/display_driver.h"
#include "core/drivers/stand_in_runs.h"

namespace vemora {

// The virtual display driver where the stand-in vemora-vdisplayd plays its part: one per runtime
// folder, its device a socket there. Installing registers it to start with the user's session
// and starts it; removing stops it and takes the registration away. No administrator rights are
// needed. Run exit codes: 10 registration refused, 20 the stand-in did not start, 30 its device
// did not appear.
class StandInDisplayDriver : public VirtualDisplayDriver {
 public:
  // `runtime_dir` is the user's runtime folder (empty when the session has none).
  StandInDisplayDriver(StandInRunPorts ports, std::string runtime_dir, std::uint32_t pid)
      : ports_(ports), runtime_dir_(std::move(runtime_dir)), pid_(pid) {}

  // Installed: registered with the session. Loaded: running for this runtime folder.
  bool is_installed() override;
  bool is_loaded() override;
  DriverRunOutcome install() override;
  DriverRunOutcome uninstall() override;

  static constexpr const char* k_program = "vemora-vdisplayd";
  static constexpr const char* k_description = "Vemora Virtual Display";
  static constexpr int k_up_checks = 100;
  static constexpr int k_gone_checks = 50;

 private:
  StandInProgram program(const std::string& resource_dir) const;
  bool device_present() const;

  StandInRunPorts ports_;
  std::string runtime_dir_;
  std::uint32_t pid_;
};

}  // namespace vemora
