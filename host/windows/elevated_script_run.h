#pragma once
#include <functional>
#include <string>

#include "core/drivers/driver_run.h"
#include "ports/elevated_runner.h"
#include "ports/program_files.h"

namespace vemora {

// Runs the script made for its log path elevated through PowerShell. The log lives in a fresh
// folder only this user can enter, so nobody can plant a link in its place; it is read back and
// removed whatever the outcome.
DriverRunOutcome run_logged_script(ProgramFiles& files, ElevatedRunner& runner, const std::string& log_name,
                                   const std::function<std::string(const std::string& log)>& script);

}  // namespace vemora
