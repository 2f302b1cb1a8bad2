#include "core/drivers/stand_in_runs.h"

#include <chrono>
#include <filesystem>
#include <fstream>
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

namespace {

// The last line the stand-in wrote, without the name it puts before each of its lines.
std::string last_line(const std::string& output, const std::string& name) {
  const std::size_t end = output.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const std::size_t newline = output.find_last_of('\n', end);
  const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  std::string line = output.substr(start, end - start + 1);
  const std::string prefix = "[" + name + "] ";
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

}  // namespace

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
  std::optional<std::uint32_t> started;
  // A failed install ends the stand-in it started and has registered nothing. The whole run
  // stays in the log file for whoever looks into it; the user is told why in one sentence.
  auto fail = [&](std::uint32_t code, const std::string& why) {
    RunLog after;
    if (started && ports.processes.alive(*started)) {
      ports.processes.stop(*started, false);
      const bool ended = wait_for(ports.sleeper, [&] { return !ports.processes.alive(*started); }, readiness.checks);
      if (!ended) ports.processes.stop(*started, true);
      after.line(program.name + " (pid " + std::to_string(*started) + ") " + (ended ? "stopped" : "killed") +
                 " as the install failed");
    }
    after.line(why);
    // The stand-in's output, its last words included, between what came before and after it.
    const std::string text = log.text + read_log_text(log_path) + after.text;
    std::ofstream(log_path, std::ios::binary | std::ios::trunc) << text;
    return DriverRunOutcome(DriverRun{code, why + "; the install log is in " + log_path});
  };

  auto running = ports.processes.running(program);
  if (!running.empty()) {
    log.line(program.name + " already running (pid " + std::to_string(running.front()) + ")");
  } else {
    auto pid = ports.processes.start(program, log_path);
    if (!pid) return fail(20, program.name + " start failed: " + pid.error());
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
  if (ended && !readiness.ready()) {
    const std::string said = last_line(read_log_text(log_path), program.name);
    return fail(20, readiness.ended_text + (said.empty() ? "" : ": " + said));
  }
  if (!up) return fail(30, readiness.not_ready_text);

  // Registered once it serves, so that a session does not start one that cannot.
  if (auto error = ports.autostart.register_program(program)) return fail(10, "registration failed: " + *error);
  log.text += read_log_text(log_path);
  log.line("registered " + program.name + " to start with the session");
  log.line("OK");
  std::filesystem::remove_all(dir.value(), ignored);
  return DriverRunOutcome(log.end(0));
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
