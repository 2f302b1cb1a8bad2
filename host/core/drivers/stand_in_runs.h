#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/drivers/driver_run.h"
#include "ports/main_window.h"
#include "ports/program_files.h"
#include "ports/stand_ins.h"

namespace vemora {

struct StandInRunPorts {
  ProgramFiles& files;
  SessionAutostart& autostart;
  StandInProcesses& processes;
  Sleeper& sleeper;
};

// The lines of a stand-in's install or removal, in the order they happened.
struct RunLog {
  std::string text;
  void line(const std::string& l) { text += l + "\n"; }
  DriverRun end(std::uint32_t code) { return DriverRun{code, text}; }
};

// Checks `done` up to `checks` more times, 100 ms apart; whether it came true.
bool wait_for(Sleeper& sleeper, const std::function<bool()>& done, int checks);

// What an install waits for and says when it does not come.
struct StandInReadiness {
  std::function<bool()> ready;
  int checks;
  std::string ended_text;      // the started stand-in ended before it was ready (code 20)
  std::string not_ready_text;  // it did not get ready in time (code 30)
};

// Starts the stand-in unless one already serves its instance, its output in a log of a private
// folder, waits until it is ready, then registers it to start with the session. Codes: 10
// registration refused, 20 no start or it ended, 30 not ready in time. On success the run's
// text is its log (the folder is removed). A failure ends the stand-in it started, registers
// nothing and keeps the whole run's log in its file; the run's text is then one sentence: why,
// and where the log is.
DriverRunOutcome install_stand_in(StandInRunPorts ports, const StandInProgram& program, const std::string& log_name,
                                  const StandInReadiness& readiness);

// Ends every running instance (SIGTERM, and SIGKILL after `checks`) with a line each; the
// number there were.
std::size_t stop_stand_ins(StandInRunPorts ports, const StandInProgram& program, RunLog& log, int checks);

}  // namespace vemora
