// vemora-vdisplayd: stands in for the virtual display driver on Linux. Its device is a socket
// only this user can reach, $XDG_RUNTIME_DIR/vemora-vdisplay/device, that takes the driver's
// control codes with their input records and answers each with a Win32 status. A plugged-in
// connector is a virtual monitor: an Xvfb server of its own, listed in the folder's "monitors"
// file; only clients with the cookie in the folder's "xauth-N" file (connector N) may connect to
// it. Runs until SIGTERM or SIGINT, then ends its servers and removes its files.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/display/monitor_list.h"
#include "linux/instance_lock.h"
#include "standins/vdisplayd/device_socket.h"
#include "standins/vdisplayd/monitor_list_file.h"
#include "standins/vdisplayd/monitor_servers.h"
#include "standins/vdisplayd/vdisplayd_log.h"

namespace {

using namespace vemora;

bool prepare_folder(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    log_line("cannot make " + dir + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    log_line(dir + " is not a folder of this user's alone; refusing it");
    return false;
  }
  return true;
}

int serve(const std::string& dir) {
  auto path = [&](const std::string& name) { return dir + "/" + name; };
  // Blocked before the socket appears, so that a SIGTERM as soon as it is there still ends the
  // stand-in in order: the signal waits for the descriptor made below.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  if (!prepare_folder(dir)) return 1;
  int lock = open(path(k_vdisplay_lock).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (!take_instance_lock(lock)) {
    log_line("another vemora-vdisplayd serves " + dir);
    return 1;
  }
  MonitorListFile list(path(k_vdisplay_monitors));
  MonitorServers monitors(dir, list);
  DeviceSocket device(monitors);
  if (!device.listen_at(path(k_vdisplay_device))) return 1;
  int signals = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  monitors.publish();
  if (signals < 0) return 1;

  log_line("serving " + path(k_vdisplay_device));
  for (;;) {
    std::vector<pollfd> fds{pollfd{signals, POLLIN, 0}, pollfd{device.listener(), POLLIN, 0},
                            pollfd{device.client(), POLLIN, 0}};
    for (std::uint32_t i = 0; i < k_vdisplay_connectors; ++i) fds.push_back({monitors.output(i), POLLIN, 0});
    // A descriptor of -1 is skipped by poll.
    int ready = poll(fds.data(), fds.size(), device.timeout());
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      bool stop = false;
      while (read(signals, &info, sizeof info) == sizeof info)
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) stop = true;
      pid_t pid;
      while ((pid = waitpid(-1, nullptr, WNOHANG)) > 0) monitors.reaped(pid);
      if (stop) break;
    }
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) device.client_ready();
    device.end_overdue_client();
    if (fds[1].revents & POLLIN) device.accept_client();
    for (std::uint32_t i = 0; i < k_vdisplay_connectors; ++i)
      if (fds[3 + i].revents && fds[3 + i].fd == monitors.output(i)) monitors.read_output(i);
  }
  device.close_client();
  monitors.stop_all();
  device.remove();
  list.remove();
  log_line("stopped");
  return 0;
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: vemora-vdisplayd (its folder is $XDG_RUNTIME_DIR/vemora-vdisplay)\n");
    return 2;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') {
    log_line("XDG_RUNTIME_DIR is not set to a folder");
    return 1;
  }
  return serve(std::string(runtime) + "/" + k_vdisplay_folder);
}
