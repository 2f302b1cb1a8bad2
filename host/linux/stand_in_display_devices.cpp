#include "linux/stand_in_display_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/display/device_frames.h"
#include "core/display/monitor_list.h"
#include "core/elevation/elevated_scripts.h"
#include "linux/user_files.h"

namespace vemora {

namespace {

constexpr int k_open_timeout_ms = 5000;
// A plug-in waits for its X server to come up.
constexpr int k_control_timeout_ms = 30000;
constexpr std::int32_t k_disp_change_failed = -1;
constexpr std::int32_t k_disp_change_badmode = -2;
constexpr std::int32_t k_disp_change_badparam = -5;

bool send_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The next 4-byte status within the time; nothing when the peer ended or went silent.
std::optional<std::uint32_t> read_status(int fd, int timeout_ms) {
  std::uint8_t bytes[4];
  std::size_t got = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got < 4) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    ssize_t n = recv(fd, bytes + got, 4 - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

class SocketHandle : public DisplayDeviceHandle {
 public:
  explicit SocketHandle(int fd) : fd_(fd) {}
  ~SocketHandle() override { close(fd_); }

  std::optional<std::uint32_t> control(std::uint32_t code, std::span<const std::uint8_t> input) override {
    const std::vector<std::uint8_t> frame = device_frame(code, input);
    if (!send_all(fd_, frame.data(), frame.size())) return k_error_gen_failure;
    auto status = read_status(fd_, k_control_timeout_ms);
    if (!status) return k_error_gen_failure;
    if (*status == 0) return std::nullopt;
    return *status;
  }

 private:
  int fd_;
};

DeviceOpenFailure not_present() {
  return {DeviceOpenStep::enumerate, {k_error_no_more_items, "No more data is available."}};
}

// The stand-in holds its folder's lock while it runs.
bool stand_in_runs(const std::string& dir) {
  int fd = ::open((dir + "/lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

std::vector<VirtualMonitor> monitors(const std::string& dir) {
  // A list left by a stand-in that was killed names servers that ended with it.
  if (dir.empty() || !stand_in_runs(dir)) return {};
  std::string text;
  if (read_file(dir + "/" + k_vdisplay_monitors, text)) return {};
  return parse_monitor_list(text);
}

std::optional<VirtualMonitor> monitor_named(const std::string& dir, const std::u16string& device_name) {
  std::string name = wide_text(device_name);
  if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  for (auto& m : monitors(dir))
    if (m.display == name) return m;
  return std::nullopt;
}

// Win32 error and text for an errno of the socket calls.
SystemError win32_from_errno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return {5, "Access is denied."};
    case ENOENT:
      return {2, "The system cannot find the file specified."};
    default:
      return {k_error_gen_failure, "A device attached to the system is not functioning. (" +
                                       std::string(std::strerror(error)) + ")"};
  }
}

}  // namespace

Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure> StandInDisplayDevices::open() {
  using Result = Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure>;
  const std::string path = dir_ + "/" + k_vdisplay_device;
  struct stat st {};
  if (dir_.empty() || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return Result::failure(not_present());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Result::failure(not_present());
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Result::failure({DeviceOpenStep::device_set, win32_from_errno(errno)});
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(fd);
    // A socket nobody listens on is a device that is not there.
    if (error == ECONNREFUSED || error == ENOENT) return Result::failure(not_present());
    return Result::failure({DeviceOpenStep::open_file, win32_from_errno(error)});
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    close(fd);
    return Result::failure({DeviceOpenStep::open_file, {5, "Access is denied."}});
  }
  auto status = read_status(fd, k_open_timeout_ms);
  if (!status || *status != 0) {
    close(fd);
    if (status == k_error_sharing_violation)
      return Result::failure({DeviceOpenStep::open_file,
                              {k_error_sharing_violation,
                               "The process cannot access the file because it is being used by another process."}});
    return Result::failure({DeviceOpenStep::open_file,
                            {status.value_or(k_error_gen_failure), "A device attached to the system is not functioning."}});
  }
  return Result(std::make_unique<SocketHandle>(fd));
}

std::vector<DisplayAdapterEntry> StandInDisplayDevices::adapters() {
  std::vector<DisplayAdapterEntry> out;
  for (const auto& m : monitors(dir_)) {
    DisplayAdapterEntry entry;
    auto name = to_wide(m.display), description = to_wide(monitor_description(m));
    std::copy_n(name.begin(), std::min(name.size(), entry.device_name.size() - 1), entry.device_name.begin());
    std::copy_n(description.begin(), std::min(description.size(), entry.device_string.size() - 1),
                entry.device_string.begin());
    out.push_back(entry);
  }
  return out;
}

bool StandInDisplayDevices::current_settings(const std::u16string& device_name, DevMode& record) {
  auto m = monitor_named(dir_, device_name);
  if (!m) return false;
  auto f = read_devmode(record);
  f.width = m->width;
  f.height = m->height;
  f.frequency = m->hz;
  f.bits_per_pel = 32;
  f.fields |= k_dm_position | k_dm_bitsperpel | k_dm_pelswidth | k_dm_pelsheight | k_dm_displayfrequency;
  write_devmode(record, f);
  return true;
}

std::int32_t StandInDisplayDevices::change_settings(const std::u16string& device_name, const DevMode& record) {
  auto f = read_devmode(record);
  if (f.size != k_devmode_size || f.driver_extra != 0) return k_disp_change_badmode;
  auto m = monitor_named(dir_, device_name);
  if (!m) return k_disp_change_badparam;
  if (!(f.fields & k_dm_position)) return 0;
  // Only the place is kept: the monitor's own server keeps its mode (update-mode changes that).
  std::string placements;
  if (read_file(dir_ + "/" + k_vdisplay_placements, placements)) placements.clear();
  std::string kept;
  for (std::size_t at = 0; at < placements.size();) {
    auto end = placements.find('\n', at);
    if (end == std::string::npos) end = placements.size();
    std::string line = placements.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.rfind(m->display + " ", 0) != 0) kept += line + "\n";
  }
  kept += m->display + " " + std::to_string(f.x) + " " + std::to_string(f.y) + "\n";
  return replace_file(dir_ + "/" + k_vdisplay_placements, kept) ? k_disp_change_failed : 0;
}

}  // namespace vemora
