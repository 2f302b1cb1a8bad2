/*
 * Probes, lists, installs and removes the virtual audio driver on Windows. The installed check
 * reads the registry, the loaded check and the device listing run PowerShell through the launcher,
 * and the two changes run elevated through run_logged_script. Both changes check their files
 * first, so a missing one is reported before elevation is requested.
 */
#include "windows/powershell_vmic_driver.h"

#include <functional>

#include "core/text/trim.h"
#include "core/text/utf8.h"
#include "windows/elevated_script_run.h"
#include "windows/file_presence.h"
#include "windows/powershell_text.h"
#include "windows/vmic_driver_scripts.h"

namespace vemora {

namespace {

// Windows keeps the registration of services, kernel drivers included, below this path of
// HKEY_LOCAL_MACHINE.
constexpr const char* k_service_key = "SYSTEM\\CurrentControlSet\\Services\\vemora_audio";
// Asks for a working audio endpoint and not just a device, so a driver whose endpoint has a status
// other than OK does not count as loaded.
constexpr const char* k_endpoint_probe =
    "Get-PnpDevice -Class AudioEndpoint -ErrorAction SilentlyContinue | Where-Object { $_.FriendlyName -match "
    "'Vemora' -and $_.Status -eq 'OK' } | Select-Object -First 1 | ForEach-Object { 'yes' }";
// There is no status filter here, so devices in trouble are listed too, along with their Problem
// value. Out-String turns the formatted objects into plain text.
constexpr const char* k_device_listing =
    "Get-PnpDevice | Where-Object { $_.FriendlyName -match 'Vemora' -or $_.Service -match 'vemora' } | Format-List "
    "Status, Class, FriendlyName, Service, Problem | Out-String";

}  // namespace

// The key shows that the service is registered, not that the driver runs; is_loaded answers that.
bool PowerShellVmicDriver::is_installed() { return registry_.key_exists(k_service_key); }

bool PowerShellVmicDriver::is_loaded() {
  auto out = launcher_.run_captured("powershell", {"-NoProfile", "-Command", k_endpoint_probe});
  return out && trim_space(utf8_lossy(*out)) == "yes";
}

std::string PowerShellVmicDriver::listing_heading() { return "$ Get-PnpDevice (Vemora)"; }

std::optional<std::string> PowerShellVmicDriver::device_listing() {
  auto out = launcher_.run_captured("powershell", {"-NoProfile", "-Command", k_device_listing});
  // Nothing means the run gave no result, while a listing without matches still comes back as
  // text.
  if (!out) return std::nullopt;
  return utf8_lossy(*out);
}

std::optional<std::string> PowerShellVmicDriver::open_privacy_settings() {
  // start is a command built into cmd, so it has to be run through cmd /C.
  return launcher_.start_detached("cmd", {"/C", "start", "", "ms-settings:privacy-microphone"});
}

DriverRunOutcome PowerShellVmicDriver::install() {
  auto resources = files_.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  // On ARM64 the INF comes from a folder of its own, while the device tool stays in VemoraDriver
  // and changes its file name to devcon-arm64.exe.
  const std::string inf = resources.value() + (arm64_ ? "/VemoraDriverArm64" : "/VemoraDriver") + "/VemoraAudio.inf";
  const std::string devcon = devcon_path(resources.value(), arm64_);
  if (!file_exists(inf))
    return DriverRunOutcome::failure("VemoraAudio.inf not found at " + inf +
                                     ". The driver bundle is missing from the app resources.");
  if (!file_exists(devcon))
    return DriverRunOutcome::failure("devcon.exe not bundled at " + devcon + "; cannot create the PnP device.");
  // The script is built inside the call, when the log path exists, so capturing locals by
  // reference is enough.
  return run_logged_script(files_, runner_, "vemora_install_" + std::to_string(pid_) + ".log", [&](const std::string& log) {
    return vmic_install_script(utf8_lossy(devcon), k_vmic_hardware_id, utf8_lossy(log), utf8_lossy(inf));
  });
}

DriverRunOutcome PowerShellVmicDriver::uninstall() {
  auto resources = files_.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  const std::string devcon = devcon_path(resources.value(), arm64_);
  // Removal needs the device tool alone, so a missing INF does not prevent it.
  if (!file_exists(devcon))
    return DriverRunOutcome::failure("devcon.exe not bundled at " + devcon + "; cannot remove the PnP device.");
  return run_logged_script(files_, runner_, "vemora_uninstall_" + std::to_string(pid_) + ".log", [&](const std::string& log) {
    return vmic_uninstall_script(utf8_lossy(devcon), k_vmic_hardware_id, utf8_lossy(log));
  });
}

}  // namespace vemora
