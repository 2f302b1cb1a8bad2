#include "linux/pkexec_elevated_runner.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "core/elevation/elevated_exit_report.h"
#include "core/elevation/elevation_texts.h"
#include "core/text/trim.h"
#include "linux/child_process.h"
#include "linux/posix_shared_section.h"

namespace vemora {

namespace {

constexpr int k_pkexec_dismissed = 126;
constexpr std::size_t k_kept_bytes = 4096;

// The last line pkexec wrote, as its reason.
std::string last_line(std::string_view text) {
  text = trim_space(text);
  auto nl = text.rfind('\n');
  return std::string(trim_space(nl == std::string_view::npos ? text : text.substr(nl + 1)));
}

// Reads both pipes to their ends side by side, so that a talkative program never blocks on a
// full one; keeps the last bytes of each and closes them.
void drain_both(int out, int err, std::string& out_text, std::string& err_text) {
  int fds[2] = {out, err};
  std::string* texts[2] = {&out_text, &err_text};
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i]);
        fds[i] = -1;
        continue;
      }
      texts[i]->append(buf, static_cast<std::size_t>(n));
      if (texts[i]->size() > k_kept_bytes) texts[i]->erase(0, texts[i]->size() - k_kept_bytes);
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
}

}  // namespace

Outcome<std::uint32_t> PkexecElevatedRunner::run_elevated(const std::string& program,
                                                          const std::vector<std::string>& arguments) {
  // The wrapper runs elevated in the program's place and reports how the program ended.
  std::vector<std::string> wrapped{"/bin/sh", "-c", elevated_wrapper_script(), "sh", program};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  auto child = already_root_
                   ? spawn_child(wrapped[0], {wrapped.begin() + 1, wrapped.end()}, ChildStream::Capture, ChildStream::Null)
                   : spawn_child("pkexec", wrapped, ChildStream::Capture, ChildStream::Capture);
  if (!child) return Outcome<std::uint32_t>::failure(elevation_failed_text(render_shm_error(child.error())));
  std::string report_text, errors;
  drain_both(child.value().out, child.value().err, report_text, errors);
  auto status = wait_child(child.value().pid);
  if (!status) return Outcome<std::uint32_t>::failure(wait_failed_text(std::to_string(status.error())));

  ElevatedExitReport report = read_elevated_exit_report(report_text);
  if (report.kind == ElevatedExitReport::Kind::Exited) return report.code;
  if (report.kind == ElevatedExitReport::Kind::Missing)
    return Outcome<std::uint32_t>::failure(elevation_failed_text(render_shm_error(ENOENT)));
  // The program never ran: the status is pkexec's own.
  if (status.value() == k_pkexec_dismissed) return Outcome<std::uint32_t>::failure(k_elevation_cancelled_text);
  std::string reason = last_line(errors);
  return Outcome<std::uint32_t>::failure(elevation_failed_text(
      render_system_error(k_hresult_access_denied, reason.empty() ? "Not authorized" : reason)));
}

}  // namespace vemora
