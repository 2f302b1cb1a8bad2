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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/display_records.h"
#include "core/display/device_frames.h"
#include "core/display/monitor_list.h"
#include "linux/instance_lock.h"
#include "linux/interrupted_calls.h"
#include "linux/stand_in_log.h"
#include "linux/user_files.h"
#include "standins/vdisplayd/xvfb_server.h"

namespace {

using namespace vemora;

constexpr auto k_connection_deadline = std::chrono::seconds(10);

void log_line(const std::string& text) { stand_in_log("vemora-vdisplayd", text); }

struct Connector {
  std::uint32_t width = 1920, height = 1080, hz = 60;
  std::optional<XvfbServer> server;
};

struct Client {
  int fd = -1;
  std::chrono::steady_clock::time_point deadline;
  std::vector<std::uint8_t> buffer;
};

class Daemon {
 public:
  explicit Daemon(std::string dir) : dir_(std::move(dir)) {}
  int run();

 private:
  bool prepare();
  void accept_client();
  // Reads what the client sent and answers every whole frame; false when the connection ends.
  bool serve_client();
  std::uint32_t handle(std::uint32_t code, std::span<const std::uint8_t> input);
  std::uint32_t plug_in(const PlugInRequest& r);
  std::uint32_t plug_out(const PlugOutRequest& r);
  std::uint32_t update_mode(const UpdateModeRequest& r);
  // A new server for the connector at its mode, with a fresh cookie; false when none came up.
  bool start_server(std::uint32_t index, std::string& error);
  void stop_server(std::uint32_t index);
  void reaped(pid_t pid);
  // Xvfb's lines go to the log with the stand-in's own.
  static XvfbLines xvfb_lines() {
    return [](std::string_view line) { log_line("Xvfb: " + std::string(line)); };
  }
  void publish();
  void close_client();
  void shut_down();

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  int listener_ = -1, signals_ = -1, lock_ = -1;
  Client client_;
  std::array<Connector, k_vdisplay_connectors> connectors_{};
};

bool write_status(int fd, std::uint32_t status) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(status >> (8 * i));
  return send(fd, bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT) == 4;
}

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

bool Daemon::prepare() {
  // Blocked before the socket appears, so that a SIGTERM as soon as it is there still ends the
  // stand-in in order: the signal waits for the descriptor made below.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGPIPE);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  if (!prepare_folder(dir_)) return false;
  lock_ = open(path(k_vdisplay_lock).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (!take_instance_lock(lock_)) {
    log_line("another vemora-vdisplayd serves " + dir_);
    return false;
  }
  const std::string device = path(k_vdisplay_device);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (device.size() >= sizeof address.sun_path) {
    log_line("device path too long: " + device);
    return false;
  }
  std::memcpy(address.sun_path, device.c_str(), device.size() + 1);
  unlink(device.c_str());  // a socket left by a stand-in that was killed; the lock says none runs
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  mode_t old = umask(0177);
  int bound = listener_ < 0 ? -1 : bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old);
  if (bound != 0 || listen(listener_, 8) != 0) {
    log_line("cannot listen on " + device + ": " + std::strerror(errno));
    return false;
  }
  signals_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  publish();
  return signals_ >= 0;
}

void Daemon::publish() {
  std::vector<VirtualMonitor> monitors;
  for (std::uint32_t i = 0; i < connectors_.size(); ++i)
    if (const auto& c = connectors_[i]; c.server) monitors.push_back({i, c.server->display, c.width, c.height, c.hz});
  if (auto error = replace_file(path(k_vdisplay_monitors), format_monitor_list(monitors)))
    log_line("cannot write the monitor list: " + *error);
}

void Daemon::accept_client() {
  int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    write_status(fd, 5);  // ERROR_ACCESS_DENIED
    close(fd);
    return;
  }
  if (client_.fd >= 0) {
    // The device is opened without sharing: a second open fails while the first is held.
    write_status(fd, k_error_sharing_violation);
    close(fd);
    return;
  }
  if (!write_status(fd, 0)) {
    close(fd);
    return;
  }
  client_ = Client{fd, std::chrono::steady_clock::now() + k_connection_deadline, {}};
}

void Daemon::close_client() {
  if (client_.fd >= 0) close(client_.fd);
  client_ = Client{};
}

bool Daemon::serve_client() {
  std::uint8_t buf[4096];
  ssize_t n = retry_interrupted([&] { return recv(client_.fd, buf, sizeof buf, 0); });
  if (n < 0 && errno == EAGAIN) return true;
  if (n <= 0) return false;
  client_.buffer.insert(client_.buffer.end(), buf, buf + n);
  auto frames = take_device_frames(client_.buffer);
  for (const auto& frame : frames.whole)
    if (!write_status(client_.fd, handle(frame.code, frame.input))) return false;
  if (frames.oversized) {
    write_status(client_.fd, k_error_invalid_parameter);
    return false;
  }
  return true;
}

std::uint32_t Daemon::handle(std::uint32_t code, std::span<const std::uint8_t> input) {
  auto request = decode_display_request(code, input);
  if (auto* status = std::get_if<std::uint32_t>(&request)) {
    log_line("refused code 0x" + hex8(code) + " with " + std::to_string(input.size()) + " input bytes: " +
             win32_error_text(*status));
    return *status;
  }
  if (auto* r = std::get_if<PlugInRequest>(&request)) return plug_in(*r);
  if (auto* r = std::get_if<PlugOutRequest>(&request)) return plug_out(*r);
  return update_mode(std::get<UpdateModeRequest>(request));
}

std::uint32_t Daemon::plug_in(const PlugInRequest& r) {
  if (r.connector_index >= k_vdisplay_connectors) return k_error_invalid_parameter;
  auto& c = connectors_[r.connector_index];
  if (c.server) return k_error_already_exists;
  std::string error;
  if (!start_server(r.connector_index, error)) {
    log_line("connector " + std::to_string(r.connector_index) + ": Xvfb failed: " + error);
    return k_error_gen_failure;
  }
  log_line("connector " + std::to_string(r.connector_index) + " plugged in: " + c.server->display + " at " +
           std::to_string(c.width) + "x" + std::to_string(c.height) + " (edid " + std::to_string(r.edid) + ")");
  publish();
  return 0;
}

std::uint32_t Daemon::plug_out(const PlugOutRequest& r) {
  if (r.connector_index >= k_vdisplay_connectors) return k_error_invalid_parameter;
  auto& c = connectors_[r.connector_index];
  if (!c.server) return k_error_not_found;
  stop_server(r.connector_index);
  log_line("connector " + std::to_string(r.connector_index) + " plugged out");
  publish();
  return 0;
}

std::uint32_t Daemon::update_mode(const UpdateModeRequest& r) {
  if (r.connector_index >= k_vdisplay_connectors || r.width == 0 || r.width > k_vdisplay_max_side || r.height == 0 ||
      r.height > k_vdisplay_max_side || r.hz == 0 || r.hz > k_vdisplay_max_hz)
    return k_error_invalid_parameter;
  auto& c = connectors_[r.connector_index];
  c.width = r.width;
  c.height = r.height;
  c.hz = r.hz;
  if (!c.server) return 0;  // the mode of the next plug-in
  // A running Xvfb cannot change its screen size: the monitor comes back on a new server, started
  // while the old one still holds its display, so that the new one has a number of its own and
  // clients of the old one see it go.
  XvfbServer old = std::move(*c.server);
  c.server.reset();
  std::string error;
  bool started = start_server(r.connector_index, error);
  stop_xvfbs({old.pid});
  read_xvfb_output(old, xvfb_lines(), true);
  publish();
  if (!started) {
    log_line("connector " + std::to_string(r.connector_index) + ": Xvfb failed at the new mode: " + error);
    return k_error_gen_failure;
  }
  log_line("connector " + std::to_string(r.connector_index) + " now " + c.server->display + " at " +
           std::to_string(c.width) + "x" + std::to_string(c.height));
  return 0;
}

bool Daemon::start_server(std::uint32_t index, std::string& error) {
  auto& c = connectors_[index];
  const std::string authority = path(monitor_authority_file(index));
  if (auto failure = write_x_authority(authority)) {
    error = "cannot write " + authority + ": " + *failure;
    return false;
  }
  c.server = start_xvfb(c.width, c.height, authority, xvfb_lines(), error);
  if (!c.server) unlink(authority.c_str());
  return c.server.has_value();
}

void Daemon::stop_server(std::uint32_t index) {
  auto& c = connectors_[index];
  if (c.server) {
    stop_xvfbs({c.server->pid});
    read_xvfb_output(*c.server, xvfb_lines(), true);
  }
  c.server.reset();
  unlink(path(monitor_authority_file(index)).c_str());
}

void Daemon::reaped(pid_t pid) {
  for (std::uint32_t i = 0; i < connectors_.size(); ++i) {
    auto& c = connectors_[i];
    if (!c.server || c.server->pid != pid) continue;
    read_xvfb_output(*c.server, xvfb_lines(), true);
    log_line("connector " + std::to_string(i) + ": its Xvfb ended");
    c.server.reset();
    unlink(path(monitor_authority_file(i)).c_str());
    publish();
  }
}

void Daemon::shut_down() {
  close_client();
  // All at once, so that the stand-in ends within one short wait however many servers hang.
  std::vector<pid_t> servers;
  for (auto& c : connectors_)
    if (c.server) servers.push_back(c.server->pid);
  stop_xvfbs(servers);
  for (std::uint32_t i = 0; i < connectors_.size(); ++i) {
    if (connectors_[i].server) read_xvfb_output(*connectors_[i].server, xvfb_lines(), true);
    connectors_[i].server.reset();
    unlink(path(monitor_authority_file(i)).c_str());
  }
  unlink(path(k_vdisplay_device).c_str());
  unlink(path(k_vdisplay_monitors).c_str());
}

int Daemon::run() {
  if (!prepare()) return 1;
  log_line("serving " + path(k_vdisplay_device));
  for (;;) {
    std::vector<pollfd> fds{pollfd{signals_, POLLIN, 0}, pollfd{listener_, POLLIN, 0}, pollfd{client_.fd, POLLIN, 0}};
    for (auto& c : connectors_) fds.push_back({c.server ? c.server->output : -1, POLLIN, 0});
    int timeout = -1;
    if (client_.fd >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client_.deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<long long>(0, left.count()));
    }
    // A descriptor of -1 is skipped by poll.
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      bool stop = false;
      while (read(signals_, &info, sizeof info) == sizeof info)
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) stop = true;
      pid_t pid;
      while ((pid = waitpid(-1, nullptr, WNOHANG)) > 0) reaped(pid);
      if (stop) break;
    }
    if (client_.fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) && !serve_client()) close_client();
    if (client_.fd >= 0 && std::chrono::steady_clock::now() >= client_.deadline) close_client();
    if (fds[1].revents & POLLIN) accept_client();
    for (std::size_t i = 0; i < connectors_.size(); ++i)
      if (connectors_[i].server && fds[3 + i].revents && fds[3 + i].fd == connectors_[i].server->output)
        read_xvfb_output(*connectors_[i].server, xvfb_lines());
  }
  shut_down();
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
  Daemon daemon(std::string(runtime) + "/" + k_vdisplay_folder);
  return daemon.run();
}
