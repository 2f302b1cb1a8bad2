#include "core/drivers/stand_in_display_driver.h"

#include <filesystem>
#include <system_error>

#include "core/display/monitor_list.h"

namespace vemora {

StandInProgram StandInDisplayDriver::program(const std::string& resource_dir) const {
  return StandInProgram{k_program, resource_dir + "/" + k_program, k_description, "XDG_RUNTIME_DIR", runtime_dir_, ""};
}

// The error_code overload makes a missing path or a failed lookup read as "not present" instead of
// throwing in the middle of an install's wait.
bool StandInDisplayDriver::device_present() const {
  std::error_code ignored;
  return std::filesystem::is_socket(runtime_dir_ + "/" + k_vdisplay_folder + "/" + k_vdisplay_device, ignored);
}

bool StandInDisplayDriver::is_installed() { return ports_.autostart.registered(k_program); }

bool StandInDisplayDriver::is_loaded() {
  auto resources = ports_.files.resource_dir();
  return resources && !runtime_dir_.empty() && !ports_.processes.running(program(resources.value())).empty();
}

DriverRunOutcome StandInDisplayDriver::install() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  if (runtime_dir_.empty())
    return DriverRunOutcome::failure(std::string("no runtime folder (XDG_RUNTIME_DIR) for the ") + k_program +
                                     " device");
  // 100 checks at 100 ms give the device about 10 seconds. The process id goes into the log's
  // name: pid 42 writes vemora_display_install_42.log.
  return install_stand_in(ports_, program(resources.value()), "vemora_display_install_" + std::to_string(pid_) + ".log",
                          {[this] { return device_present(); }, k_up_checks,
                           std::string(k_program) + " ended before its device came up",
                           "VemoraDisplay device did not appear"});
}

DriverRunOutcome StandInDisplayDriver::uninstall() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  RunLog log;
  // 50 checks give each instance about 5 seconds to end before it is killed.
  stop_stand_ins(ports_, program(resources.value()), log, k_gone_checks);
  if (auto error = ports_.autostart.unregister(k_program)) log.line("registration removal failed: " + *error);
  log.line("OK");
  return log.end(0);
}

}  // namespace vemora
