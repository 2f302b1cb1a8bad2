#include "core/drivers/stand_in_vmic_driver.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <system_error>

#include "core/consumers/known_apps.h"
#include "core/elevation/elevated_scripts.h"
#include "core/vmic/vmic_ring_mapping.h"

namespace vemora {

namespace {

constexpr const char* k_ring_variable = "VEMORA_VMIC_RING";
constexpr const char* k_default_ring = "/vemora_vmic_ring";

// Looser than the exact description match used elsewhere here: "vemora" in any case, in the name
// or the description, is enough. It only picks devices for the listing.
bool is_vemora_device(const AudioServerDevice& device) {
  return unicode_lower(device.name).find("vemora") != std::string::npos ||
         unicode_lower(device.description).find("vemora") != std::string::npos;
}

}  // namespace

StandInProgram StandInVmicDriver::program(const std::string& resource_dir) const {
  // Without a ring of its own the driver passes the default both as the variable's value and as
  // the default to compare with.
  return StandInProgram{k_program,     resource_dir + "/" + k_program, k_source_description, k_ring_variable,
                        ring_.value_or(k_default_ring), k_default_ring};
}

// A device list that cannot be read counts as no source.
bool StandInVmicDriver::source_present() {
  auto devices = ports_.devices.list();
  if (!devices) return false;
  for (const auto& d : devices.value())
    if (d.kind == "source" && d.description == k_source_description) return true;
  return false;
}

bool StandInVmicDriver::is_installed() { return ports_.autostart.registered(k_program); }

// Loaded when a running stand-in of our ring feeds a source: one left behind by a stand-in that
// was killed still carries the description, but nothing reaches it.
bool StandInVmicDriver::is_loaded() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return false;
  auto stand_ins = ports_.processes.running(program(resources.value()));
  if (stand_ins.empty()) return false;
  auto devices = ports_.devices.list();
  if (!devices) return false;
  const std::string ring = ring_.value_or(k_default_ring);
  bool fed = false;
  // One device must meet every condition by itself: a source with our description, on our ring,
  // whose recorded process is among those running. A source of pid 70 does not count when only pid
  // 90 runs.
  for (const auto& d : devices.value())
    fed = fed || (d.kind == "source" && d.description == k_source_description && d.stand_in_ring == ring &&
                  d.stand_in_pid && std::find(stand_ins.begin(), stand_ins.end(), *d.stand_in_pid) != stand_ins.end());
  if (!fed) return false;
  // The stand-in has set its ring up once the header is non-zero; the view is let go at once.
  auto opened = map_vmic_ring(ports_.sections);
  // get_if gives null when the result holds something other than a mapping. The mapping lives in
  // `opened` until the function returns, so its handle is still valid for the abandoned() call.
  auto* mapping = std::get_if<VmicRingMapping>(&opened);
  return mapping && !ports_.sections.abandoned(mapping->handle());
}

DriverRunOutcome StandInVmicDriver::install() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  return install_stand_in(run_ports(), program(resources.value()), "vemora_install_" + std::to_string(pid_) + ".log",
                          {[this] { return is_loaded(); }, k_up_checks,
                           std::string(k_program) + " ended before its source came up",
                           "Vemora device verification failed"});
}

DriverRunOutcome StandInVmicDriver::uninstall() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  auto stand_in = program(resources.value());
  RunLog log;

  // Whether anything was stopped also sets the wait below: after a stop the source gets
  // k_gone_checks to vanish, otherwise 0 checks, which makes wait_for look once without sleeping.
  const bool ran = stop_stand_ins(run_ports(), stand_in, log, k_gone_checks) != 0;
  if (!ran) log.line("Vemora device already absent");
  if (auto error = ports_.autostart.unregister(k_program)) log.line("registration removal failed: " + *error);

  // A stand-in that was killed leaves its source behind: take it away.
  if (!wait_for(ports_.sleeper, [&] { return !source_present(); }, ran ? k_gone_checks : 0)) {
    if (auto devices = ports_.devices.list()) {
      for (const auto& d : devices.value()) {
        if (d.kind != "source" || d.description != k_source_description) continue;
        // A refused removal is noted in the log and the loop goes on; the fresh look at the
        // devices below decides the exit code.
        auto error = ports_.devices.remove(d);
        log.line("removed leftover source " + d.name + (error ? ": " + *error : ""));
      }
    }
  }
  // The end state decides, not the single steps: a source that is still there gives 20, a
  // registration that is still there 30, and 20 comes first when both remain.
  if (source_present()) {
    log.line("Vemora device still present after removal");
    return log.end(20);
  }
  if (ports_.autostart.registered(k_program)) {
    log.line("Vemora registration still present");
    return log.end(30);
  }
  log.line("OK");
  return log.end(0);
}

std::string StandInVmicDriver::listing_heading() { return "$ audio server devices (Vemora)"; }

std::optional<std::string> StandInVmicDriver::device_listing() {
  auto devices = ports_.devices.list();
  // Nothing means the list could not be read; an empty text means it was read and no device
  // matched.
  if (!devices) return std::nullopt;
  std::string out;
  for (const auto& d : devices.value()) {
    if (!is_vemora_device(d)) continue;
    out += "\nKind        : " + d.kind + "\nName        : " + d.name + "\nDescription : " + d.description +
           "\nDriver      : " + d.driver + "\n";
  }
  return out;
}

std::optional<std::string> StandInVmicDriver::open_privacy_settings() {
  // The desktop's sound settings, where the programs that record are listed; when none of
  // them can be started, the system's error text of the last one tried.
  if (!ports_.launcher.start_detached("pavucontrol", {"--tab=2"})) return std::nullopt;
  return ports_.launcher.start_detached("gnome-control-center", {"sound"});
}

}  // namespace vemora
