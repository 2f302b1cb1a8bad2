#include "linux/xdg_browser_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace vemora {

void XdgBrowserLauncher::open(const std::string& url) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
  // Reap it so no zombie stays behind; its outcome is not reported.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace vemora
