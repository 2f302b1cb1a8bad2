#include "linux/xdg_browser_launcher.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "linux/child_process.h"

namespace vemora {

namespace {

// Later than this, an ending browser is one the user used and closed, not one that failed to start.
constexpr auto k_start_window = std::chrono::seconds(10);

}  // namespace

void XdgBrowserLauncher::open(const std::string& url, Failed failed) {
  auto child = spawn_child("xdg-open", {url}, ChildStream::Null, ChildStream::Null);
  if (!child) {
    if (failed) failed(std::string("xdg-open could not be started: ") + std::strerror(child.error()));
    return;
  }
  try {
    std::thread([pid = child.value().pid, failed = std::move(failed)] {
      auto started = std::chrono::steady_clock::now();
      auto status = wait_child(pid);
      if (!failed || std::chrono::steady_clock::now() - started > k_start_window) return;
      if (status && status.value() != 0) failed("xdg-open ended with status " + std::to_string(status.value()));
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is reaped when we end, and its outcome is not known.
  }
}

}  // namespace vemora
