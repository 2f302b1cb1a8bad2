#include "core/drivers/stand_in_display_driver.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/display/monitor_list.h"
#include "core/elevation/elevated_scripts.h"

namespace vemora {

namespace {

constexpr const char* k_runtime_variable = "XDG_RUNTIME_DIR";

struct RunLog {
  std::string text;
  void line(const std::string& l) { text += l + "\n"; }
  DriverRun end(std::uint32_t code) { return DriverRun{code, text}; }
};

}  // namespace

StandInProgram StandInDisplayDriver::program(const std::string& resource_dir) const {
  return StandInProgram{k_program, resource_dir + "/" + k_program, k_description, k_runtime_variable, runtime_dir_, ""};
}

bool StandInDisplayDriver::device_present() const {
  std::error_code ignored;
  return std::filesystem::is_socket(runtime_dir_ + "/" + k_vdisplay_folder + "/" + k_vdisplay_device, ignored);
}

bool StandInDisplayDriver::wait_for(const std::function<bool()>& done, int checks) {
  for (int i = 0; i < checks; ++i) {
    if (done()) return true;
    ports_.sleeper.sleep(std::chrono::milliseconds(100));
  }
  return done();
}

bool StandInDisplayDriver::is_installed() { return ports_.autostart.registered(k_program); }

bool StandInDisplayDriver::is_loaded() {
  auto resources = ports_.files.resource_dir();
  return resources && !runtime_dir_.empty() && !ports_.processes.running(program(resources.value())).empty();
}

DriverRunOutcome StandInDisplayDriver::install() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  auto stand_in = program(resources.value());
  std::error_code ignored;
  if (!std::filesystem::exists(stand_in.path, ignored))
    return DriverRunOutcome::failure(std::string(k_program) + " not found at " + stand_in.path +
                                     ". The driver stand-in is missing from the build.");
  if (runtime_dir_.empty())
    return DriverRunOutcome::failure(std::string("no runtime folder (XDG_RUNTIME_DIR) for the ") + k_program +
                                     " device");
  auto dir = ports_.files.create_private_dir();
  if (!dir) return DriverRunOutcome::failure("log folder failed: " + dir.error());
  const std::string log_path = dir.value() + "/vemora_display_install_" + std::to_string(pid_) + ".log";

  RunLog log;
  auto finish = [&](std::uint32_t code, const std::string& last_line) {
    log.text += read_log_text(log_path);
    log.line(last_line);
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
        return ended || device_present();
      },
      k_up_checks);
  if (ended) return finish(20, std::string(k_program) + " ended before its device came up");
  if (!up) return finish(30, "VemoraDisplay device did not appear");
  return finish(0, "OK");
}

DriverRunOutcome StandInDisplayDriver::uninstall() {
  auto resources = ports_.files.resource_dir();
  if (!resources) return DriverRunOutcome::failure("resource_dir failed: " + resources.error());
  RunLog log;
  for (auto pid : ports_.processes.running(program(resources.value()))) {
    ports_.processes.stop(pid, false);
    if (!wait_for([&] { return !ports_.processes.alive(pid); }, k_gone_checks)) {
      ports_.processes.stop(pid, true);
      log.line(std::string(k_program) + " did not end on SIGTERM (pid " + std::to_string(pid) + "); killed");
    }
  }
  if (auto error = ports_.autostart.unregister(k_program)) log.line("registration removal failed: " + *error);
  log.line("OK");
  return log.end(0);
}

}  // namespace vemora
