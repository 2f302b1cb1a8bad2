#include "core/drivers/stand_in_runs.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/elevation/elevated_scripts.h"

namespace vemora {

bool wait_for(Sleeper& sleeper, const std::function<bool()>& done, int checks) {
  for (int i = 0; i < checks; ++i) {
    if (done()) return true;
    sleeper.sleep(std::chrono::milliseconds(100));
  }
  return done();
}

DriverRunOutcome install_stand_in(StandInRunPorts ports, const StandInProgram& program, const std::string& log_name,
                                  const StandInReadiness& readiness) {
  std::error_code ignored;
  if (!std::filesystem::exists(program.path, ignored))
    return DriverRunOutcome::failure(program.name + " not found at " + program.path +
                                     ". The driver stand-in is missing from the build.");
  // The stand-in's output goes to a log in a folder only this user can enter.
  auto dir = ports.files.create_private_dir();
  if (!dir) return DriverRunOutcome::failure("log folder failed: " + dir.error());
  const std::string log_path = dir.value() + "/" + log_name;

  RunLog log;
  auto finish = [&](std::uint32_t code, const std::string& last_line) {
    log.text += read_log_text(log_path);
    log.line(last_line);
    std::filesystem::remove_all(dir.value(), ignored);
    return DriverRunOutcome(log.end(code));
  };

  if (auto error = ports.autostart.register_program(program)) return finish(10, "registration failed: " + *error);
  log.line("registered " + program.name + " to start with the session");

  std::optional<std::uint32_t> started;
  auto running = ports.processes.running(program);
  if (!running.empty()) {
    log.line(program.name + " already running (pid " + std::to_string(running.front()) + ")");
  } else {
    auto pid = ports.processes.start(program, log_path);
    if (!pid) return finish(20, program.name + " start failed: " + pid.error());
    started = pid.value();
    log.line(program.name + " started (pid " + std::to_string(*started) + ")");
  }
  bool ended = false;
  bool up = wait_for(
      ports.sleeper,
      [&] {
        if (started && !ports.processes.alive(*started)) {
          // An install at the same time started one too, and ours left the instance to it.
          auto others = ports.processes.running(program);
          if (others.empty()) {
            ended = true;
          } else {
            log.line(program.name + " (pid " + std::to_string(*started) + ") ended: pid " +
                     std::to_string(others.front()) + " serves it");
            started.reset();
          }
        }
        return ended || readiness.ready();
      },
      readiness.checks);
  if (ended && !readiness.ready()) return finish(20, readiness.ended_text);
  if (!up) return finish(30, readiness.not_ready_text);
  return finish(0, "OK");
}

std::size_t stop_stand_ins(StandInRunPorts ports, const StandInProgram& program, RunLog& log, int checks) {
  auto running = ports.processes.running(program);
  for (auto pid : running) {
    ports.processes.stop(pid, false);
    if (!wait_for(ports.sleeper, [&] { return !ports.processes.alive(pid); }, checks)) {
      ports.processes.stop(pid, true);
      log.line(program.name + " did not end on SIGTERM (pid " + std::to_string(pid) + "); killed");
    } else {
      log.line(program.name + " stopped (pid " + std::to_string(pid) + ")");
    }
  }
  return running.size();
}

}  // namespace vemora
