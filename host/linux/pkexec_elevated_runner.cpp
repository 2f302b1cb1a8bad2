#include "linux/pkexec_elevated_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/elevation/elevated_exit_report.h"
#include "core/elevation/elevation_texts.h"
#include "core/text/trim.h"
#include "linux/child_process.h"
#include "linux/interrupted_calls.h"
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

enum class Read { Some, Nothing, End };

// Keeps the last bytes of what arrived on fd.
Read read_some(int fd, std::string& text) {
  char buf[4096];
  ssize_t n = retry_interrupted([&] { return read(fd, buf, sizeof buf); });
  if (n < 0 && errno == EAGAIN) return Read::Nothing;
  if (n <= 0) return Read::End;
  text.append(buf, static_cast<std::size_t>(n));
  if (text.size() > k_kept_bytes) text.erase(0, text.size() - k_kept_bytes);
  return Read::Some;
}

// Reads both pipes side by side, so that a talkative program never blocks on a full one, until
// both end or the child has exited: a daemon the program leaves running keeps the pipes open, so
// once the child is gone only what is already there is read. Closes both.
void drain_both(pid_t child, int out, int err, std::string& out_text, std::string& err_text) {
  int fds[2] = {out, err};
  std::string* texts[2] = {&out_text, &err_text};
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));  // -1 without pidfds: read to the ends
  bool child_gone = false;
  while ((fds[0] >= 0 || fds[1] >= 0) && !child_gone) {
    pollfd p[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {exited, POLLIN, 0}};
    if (retry_interrupted([&] { return poll(p, 3, -1); }) < 0) break;
    child_gone = p[2].revents != 0;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (read_some(fds[i], *texts[i]) == Read::End) {
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  // What the child wrote before it ended is in the pipes now; a bounded amount of it, because a
  // daemon may keep writing.
  for (int i = 0; i < 2; ++i) {
    if (fds[i] < 0) continue;
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    for (int reads = 0; reads < 64 && read_some(fds[i], *texts[i]) == Read::Some; ++reads) {
    }
    close(fds[i]);
  }
  if (exited >= 0) close(exited);
}

// The program as the caller's PATH finds it (as execvp would), made absolute: the elevated side
// has a PATH of its own.
std::optional<std::string> absolute_program(const std::string& program) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) return fs::absolute(program, error).string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/bin:/usr/bin";
  while (true) {
    auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    fs::path candidate = fs::absolute(fs::path(dir.empty() ? "." : dir) / program, error);
    if (!error && fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
      return candidate.lexically_normal().string();
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

Outcome<std::uint32_t> PkexecElevatedRunner::run_elevated(const std::string& program,
                                                          const std::vector<std::string>& arguments) {
  auto found = absolute_program(program);
  if (!found) return Outcome<std::uint32_t>::failure(elevation_failed_text(render_shm_error(ENOENT)));
  // The wrapper runs elevated in the program's place and reports how the program ended.
  std::vector<std::string> wrapped{"/bin/sh", "-c", elevated_wrapper_script(), "sh", *found};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  auto child = already_root_
                   ? spawn_child(wrapped[0], {wrapped.begin() + 1, wrapped.end()}, ChildStream::Capture, ChildStream::Null)
                   : spawn_child("pkexec", wrapped, ChildStream::Capture, ChildStream::Capture);
  if (!child) return Outcome<std::uint32_t>::failure(elevation_failed_text(render_shm_error(child.error())));
  std::string report_text, errors;
  drain_both(child.value().pid, child.value().out, child.value().err, report_text, errors);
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
