#pragma once
#include <cstdint>
#include <string>

#include "base/outcome.h"
#include "base/reply.h"

namespace vemora {

// How an install or removal ended: the exit code of its run and the run's log text.
struct DriverRun {
  std::uint32_t exit_code = 0;
  std::string log;
};

// Either the run's end, or a text that answers the command as it stands (a missing bundle, a
// refused elevation).
using DriverRunOutcome = Outcome<DriverRun>;

// The success reply of a driver install, fields in this order.
struct InstallResult {
  bool installed = true;
  std::string message;
};
Json to_json(const InstallResult& result);

// Exit 0 answers `on_success`; any other code `exited_text` filled with the code and the log
// trimmed at both ends; a run that could not happen answers its text.
Reply driver_run_reply(const DriverRunOutcome& run, std::string_view exited_text, Reply on_success);

}  // namespace vemora
