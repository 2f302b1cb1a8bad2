/*
 * Probes for the display driver and installs or removes it through PowerShell. Install and
 * uninstall first find the resource folder and check the files they need, so a missing file is
 * reported before elevation is requested. They then pass run_logged_script a function that builds
 * the script once the log path is known.
 */
#include "windows/powershell_display_driver.h"

#include "core/text/trim.h"
#include "core/text/utf8.h"
#include "windows/display_driver_scripts.h"
#include "windows/elevated_script_run.h"
#include "windows/file_presence.h"

namespace vemora {

namespace {


}  // namespace

// A PowerShell that gives no result counts as not present, just like an empty answer. The output
// is trimmed because PowerShell ends the line with a line break.
bool PowerShellDisplayDriver::pnp_present(std::string_view filter) {
  auto out = launcher_.run_captured("powershell", {"-NoProfile", "-Command", display_pnp_probe_script(filter)});
  return out && trim_space(utf8_lossy(*out)) == "yes";
}

bool PowerShellDisplayDriver::is_installed() { return pnp_present(""); }

// The same probe with a narrower condition: a device that is present but whose status is not OK is
// installed without being loaded.
bool PowerShellDisplayDriver::is_loaded() { return pnp_present(k_display_loaded_filter); }

DriverRunOutcome PowerShellDisplayDriver::install() {
  auto resources = files_.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  const std::string inf = resources.value() + "/VemoraDisplayDriver/VemoraDisplay.inf";
  const std::string certificate = resources.value() + "/VemoraDisplayDriver/package.cer";
  // The display operations use the x64 device tool on every processor.
  const std::string devcon = resources.value() + "/VemoraDriver/devcon.exe";
  if (!file_exists(inf))
    return DriverRunOutcome::failure("VemoraDisplay.inf not found at " + inf + ". Build the driver first and ensure " +
                                     k_bundle_configuration + " bundles the artifacts.");
  if (!file_exists(devcon))
    return DriverRunOutcome::failure("devcon.exe not bundled at " + devcon + "; cannot create the PnP device.");
  // The certificate is optional, unlike the INF and the device tool: without it the script simply
  // has no import lines.
  std::optional<std::string> cer;
  if (file_exists(certificate)) cer = utf8_lossy(certificate);
  // The function captures locals by reference, which works because run_logged_script calls it
  // before it returns.
  return run_logged_script(files_, runner_, "vemora_display_install_" + std::to_string(pid_) + ".log",
                           [&](const std::string& log) {
                             return display_install_script(cer, utf8_lossy(inf), utf8_lossy(log), utf8_lossy(devcon),
                                                           k_display_hardware_id);
                           });
}

DriverRunOutcome PowerShellDisplayDriver::uninstall() {
  auto resources = files_.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  const std::string devcon = resources.value() + "/VemoraDriver/devcon.exe";
  // The INF is not needed here, since the script finds the staged package in pnputil's own
  // listing.
  if (!file_exists(devcon))
    return DriverRunOutcome::failure("devcon.exe not bundled at " + devcon + "; cannot remove the PnP device.");
  return run_logged_script(files_, runner_, "vemora_display_uninstall_" + std::to_string(pid_) + ".log",
                           [&](const std::string& log) {
                             return display_uninstall_script(utf8_lossy(devcon), k_display_hardware_id, utf8_lossy(log));
                           });
}

}  // namespace vemora
