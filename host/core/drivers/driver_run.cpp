/*
 * Turns the end of a driver run into a command's reply.
 */
#include "core/drivers/driver_run.h"

#include "core/text/placeholders.h"
#include "core/text/trim.h"

namespace vemora {

Json to_json(const InstallResult& result) {
  Json out = Json::object();
  out["installed"] = result.installed;
  out["message"] = result.message;
  return out;
}

Reply driver_run_reply(const DriverRunOutcome& run, std::string_view exited_text, Reply on_success) {
  if (!run) return Reply::error(run.error());
  if (run.value().exit_code == 0) return on_success;
  // With code 20, log "no device\n" and text "exited with code {0}: {1}", the error reads "exited
  // with code 20: no device".
  return Reply::error(fill(exited_text, {std::to_string(run.value().exit_code), trim_space(run.value().log)}));
}

}  // namespace vemora
