#include "linux/pkexec_elevated_runner.h"

#include "core/elevation/elevation_texts.h"
#include "core/text/trim.h"
#include "linux/child_process.h"
#include "linux/posix_shared_section.h"

namespace vemora {

namespace {

constexpr int k_pkexec_dismissed = 126;
constexpr int k_pkexec_refused = 127;

// The last line pkexec wrote, as its reason.
std::string last_line(std::string_view text) {
  text = trim_space(text);
  auto nl = text.rfind('\n');
  return std::string(trim_space(nl == std::string_view::npos ? text : text.substr(nl + 1)));
}

}  // namespace

Outcome<std::uint32_t> PkexecElevatedRunner::run_elevated(const std::string& program,
                                                          const std::vector<std::string>& arguments) {
  std::vector<std::string> pkexec_arguments{program};
  pkexec_arguments.insert(pkexec_arguments.end(), arguments.begin(), arguments.end());
  auto child = already_root_ ? spawn_child(program, arguments, false, false)
                             : spawn_child("pkexec", pkexec_arguments, false, true);
  if (!child) return Outcome<std::uint32_t>::failure(elevation_failed_text(render_shm_error(child.error())));
  // Read while it runs, so that a talkative program never blocks on a full pipe.
  std::string errors = child.value().err >= 0 ? drain(child.value().err, 4096) : std::string();
  auto status = wait_child(child.value().pid);
  if (!status) return Outcome<std::uint32_t>::failure(wait_failed_text(std::to_string(status.error())));
  if (!already_root_ && status.value() == k_pkexec_dismissed) return Outcome<std::uint32_t>::failure(k_elevation_cancelled_text);
  if (!already_root_ && status.value() == k_pkexec_refused) {
    std::string reason = last_line(errors);
    return Outcome<std::uint32_t>::failure(elevation_failed_text(
        render_system_error(k_hresult_access_denied, reason.empty() ? "Not authorized" : reason)));
  }
  return static_cast<std::uint32_t>(status.value());
}

}  // namespace vemora
