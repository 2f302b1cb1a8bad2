#include "core/drivers/stand_in_vmic_driver.h"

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

bool is_vemora_device(const AudioServerDevice& device) {
  return unicode_lower(device.name).find("vemora") != std::string::npos ||
         unicode_lower(device.description).find("vemora") != std::string::npos;
}

// The run's own lines, in the order they happened.
struct RunLog {
  std::string text;
  void line(const std::string& l) { text += l + "\n"; }
  DriverRun end(std::uint32_t code) { return DriverRun{code, text}; }
};

}  // namespace

StandInProgram StandInVmicDriver::program(const std::string& resource_dir) const {
  return StandInProgram{k_program,     resource_dir + "/" + k_program, k_source_description, k_ring_variable,
                        ring_.value_or(k_default_ring), k_default_ring};
}

bool StandInVmicDriver::source_present() {
  auto devices = ports_.devices.list();
  if (!devices) return false;
  for (const auto& d : devices.value())
    if (d.kind == "source" && d.description == k_source_description) return true;
  return false;
}

bool StandInVmicDriver::wait_for(const std::function<bool()>& done, int checks) {
  for (int i = 0; i < checks; ++i) {
    if (done()) return true;
    ports_.sleeper.sleep(std::chrono::milliseconds(100));
  }
  return done();
}

bool StandInVmicDriver::is_installed() { return ports_.autostart.registered(k_program); }

bool StandInVmicDriver::is_loaded() {
  if (!source_present()) return false;
  // The stand-in has set its ring up once the header is non-zero; the view is let go at once.
  return std::holds_alternative<VmicRingMapping>(map_vmic_ring(ports_.sections));
}

DriverRunOutcome StandInVmicDriver::install() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  auto stand_in = program(resources.value());
  std::error_code ignored;
  if (!std::filesystem::exists(stand_in.path, ignored))
    return DriverRunOutcome::failure(std::string(k_program) + " not found at " + stand_in.path +
                                     ". The driver stand-in is missing from the build.");
  // The stand-in's output goes to a log in a folder only this user can enter.
  auto dir = ports_.files.create_private_dir();
  if (!dir) return DriverRunOutcome::failure("log folder failed: " + dir.error());
  const std::string log_path = dir.value() + "/vemora_install_" + std::to_string(pid_) + ".log";

  RunLog log;
  auto finish = [&](std::uint32_t code, const std::string& last_line) {
    log.text += read_log_text(log_path);
    if (!last_line.empty()) log.line(last_line);
    std::filesystem::remove_all(dir.value(), ignored);
    return DriverRunOutcome(log.end(code));
  };

  if (auto error = ports_.autostart.register_program(stand_in)) return finish(10, "registration failed: " + *error);
  log.line(std::string("registered ") + k_program + " to start with the session");

  std::optional<std::uint32_t> started;
  auto running = ports_.processes.running(stand_in);
  if (!running.empty()) {
    log.line(std::string(k_program) + " already running (pid " + std::to_string(running.front()) + ")");
  } else {
    auto pid = ports_.processes.start(stand_in, log_path);
    if (!pid) return finish(20, std::string(k_program) + " start failed: " + pid.error());
    started = pid.value();
    log.line(std::string(k_program) + " started (pid " + std::to_string(*started) + ")");
  }
  bool ended = false;
  bool up = wait_for(
      [&] {
        if (started && !ports_.processes.alive(*started)) ended = true;
        return ended || is_loaded();
      },
      k_up_checks);
  if (ended && !is_loaded()) return finish(20, std::string(k_program) + " ended before its source came up");
  if (!up) return finish(30, "Vemora device verification failed");
  return finish(0, "OK");
}

DriverRunOutcome StandInVmicDriver::uninstall() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  auto stand_in = program(resources.value());
  RunLog log;

  auto running = ports_.processes.running(stand_in);
  if (running.empty()) log.line("Vemora device already absent");
  for (auto pid : running) {
    ports_.processes.stop(pid, false);
    if (!wait_for([&] { return !ports_.processes.alive(pid); }, k_gone_checks)) {
      ports_.processes.stop(pid, true);
      log.line(std::string(k_program) + " did not end on SIGTERM (pid " + std::to_string(pid) + "); killed");
    } else {
      log.line(std::string(k_program) + " stopped (pid " + std::to_string(pid) + ")");
    }
  }
  if (auto error = ports_.autostart.unregister(k_program)) log.line("registration removal failed: " + *error);

  // A stand-in that was killed leaves its source behind: take it away.
  if (!wait_for([&] { return !source_present(); }, running.empty() ? 0 : k_gone_checks)) {
    if (auto devices = ports_.devices.list()) {
      for (const auto& d : devices.value()) {
        if (d.kind != "source" || d.description != k_source_description) continue;
        auto error = ports_.devices.remove(d);
        log.line("removed leftover source " + d.name + (error ? ": " + *error : ""));
      }
    }
  }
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
  // The desktop's sound settings, where the programs that record are listed. Without any of
  // them there is nothing to open, and that is no failure.
  if (!ports_.launcher.start_detached("pavucontrol", {"--tab=2"})) return std::nullopt;
  ports_.launcher.start_detached("gnome-control-center", {"sound"});
  return std::nullopt;
}

}  // namespace vemora
