/*
 * Makes a private folder, has an elevated script log into it, and joins the run's result and the
 * log text into one outcome.
 */
#include "windows/elevated_script_run.h"

#include <filesystem>
#include <system_error>

#include "core/elevation/elevated_scripts.h"
#include "windows/powershell_text.h"

namespace vemora {

DriverRunOutcome run_logged_script(ProgramFiles& files, ElevatedRunner& runner, const std::string& log_name,
                                   const std::function<std::string(const std::string& log)>& script) {
  auto dir = files.create_private_dir();
  if (!dir) return DriverRunOutcome::failure("log folder failed: " + dir.error());
  const std::string log = dir.value() + "/" + log_name;
  // The script can be made only now, as it contains the log path.
  auto ran = runner.run_elevated("powershell.exe", powershell_encoded_arguments(encode_ps_command(script(log))));
  // The log is read before its folder goes, and both happen before the run's result is examined,
  // so a failed run is cleaned up too.
  std::string text = read_log_text(log);
  std::error_code ignored;
  std::filesystem::remove_all(dir.value(), ignored);
  if (!ran) return DriverRunOutcome::failure(ran.error());
  return DriverRun{ran.value(), std::move(text)};
}

}  // namespace vemora
