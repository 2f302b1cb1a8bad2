#include "linux/stand_in_display_devices.h"

#include <fcntl.h>
#include <poll.h>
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
#include "core/display/placement_list.h"
#include "core/elevation/elevated_scripts.h"
#include "linux/instance_lock.h"
#include "linux/interrupted_calls.h"
#include "linux/user_files.h"

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;

// Opening includes the connect: a stand-in that does not accept (stopped, its backlog full)
// would hold a blocking connect, and the UI thread with it, without end.
constexpr auto k_open_timeout = std::chrono::milliseconds(5000);
// A plug-in waits for its X server to come up.
constexpr auto k_control_timeout = std::chrono::milliseconds(30000);
constexpr std::int32_t k_disp_change_failed = -1;
constexpr std::int32_t k_disp_change_badmode = -2;
constexpr std::int32_t k_disp_change_badparam = -5;
constexpr std::uint32_t k_error_timeout = 1460;

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `events` on the socket until the deadline; false when the time is up.
bool wait_for_socket(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    int left = ms_left(deadline);
    if (left == 0) return false;
    pollfd p{fd, events, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// Connects the non-blocking socket by the deadline; 0, or the errno (ETIMEDOUT when it is up).
int connect_by(int fd, const sockaddr_un& address, Clock::time_point deadline) {
  const auto* target = reinterpret_cast<const sockaddr*>(&address);
  for (;;) {
    if (retry_interrupted([&] { return connect(fd, target, sizeof address); }) == 0) return 0;
    int error = errno;
    if (error == EINPROGRESS) {
      if (!wait_for_socket(fd, POLLOUT, deadline)) return ETIMEDOUT;
      socklen_t size = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
      return error;
    }
    // A local socket whose listener's backlog is full answers EAGAIN and gives no sign when
    // room comes: ask again a little later.
    if (error != EAGAIN) return error;
    if (ms_left(deadline) == 0) return ETIMEDOUT;
    poll(nullptr, 0, std::min(20, ms_left(deadline)));
  }
}

bool send_all(int fd, const std::uint8_t* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    ssize_t n = retry_interrupted([&] { return send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT); });
    if (n < 0 && errno == EAGAIN) {
      if (!wait_for_socket(fd, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The next 4-byte status by the deadline; nothing when the peer ended or went silent.
std::optional<std::uint32_t> read_status(int fd, Clock::time_point deadline) {
  std::uint8_t bytes[4];
  std::size_t got = 0;
  while (got < 4) {
    if (!wait_for_socket(fd, POLLIN, deadline)) return std::nullopt;
    ssize_t n = retry_interrupted([&] { return recv(fd, bytes + got, 4 - got, MSG_DONTWAIT); });
    if (n < 0 && errno == EAGAIN) continue;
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
    const auto deadline = Clock::now() + k_control_timeout;
    if (!send_all(fd_, frame.data(), frame.size(), deadline)) return k_error_gen_failure;
    auto status = read_status(fd_, deadline);
    if (!status) return k_error_gen_failure;
    if (*status == 0) return std::nullopt;
    return *status;
  }

 private:
  int fd_;
};

// The stand-in's lists are small regular files. Anything else there (a FIFO, which would hold
// the open without end, a link, a huge file) reads as no list.
constexpr std::size_t k_max_list_size = 64 * 1024;

std::string read_list(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= k_max_list_size) {
    char buf[8192];
    for (;;) {
      ssize_t n = retry_interrupted([&] { return read(fd, buf, sizeof buf); });
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > k_max_list_size) {
        text.clear();
        break;
      }
    }
  }
  close(fd);
  return text;
}

DeviceOpenFailure not_present() {
  return {DeviceOpenStep::enumerate, {k_error_no_more_items, "No more data is available."}};
}

std::vector<VirtualMonitor> monitors(const std::string& dir) {
  // A list left by a stand-in that was killed names servers that ended with it.
  if (dir.empty() || !instance_lock_held(dir + "/" + k_vdisplay_lock)) return {};
  return parse_monitor_list(read_list(dir + "/" + k_vdisplay_monitors));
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
    case ETIMEDOUT:
      return {k_error_timeout, "This operation returned because the timeout period expired."};
    default:
      return {k_error_gen_failure, "A device attached to the system is not functioning. (" +
                                       std::string(std::strerror(error)) + ")"};
  }
}

}  // namespace

std::vector<VirtualMonitor> stand_in_monitors(const std::string& dir) { return monitors(dir); }

Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure> StandInDisplayDevices::open() {
  using Result = Outcome<std::unique_ptr<DisplayDeviceHandle>, DeviceOpenFailure>;
  const std::string path = dir_ + "/" + k_vdisplay_device;
  struct stat st {};
  if (dir_.empty() || lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return Result::failure(not_present());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Result::failure(not_present());
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const auto deadline = Clock::now() + k_open_timeout;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Result::failure({DeviceOpenStep::device_set, win32_from_errno(errno)});
  if (int error = connect_by(fd, address, deadline); error != 0) {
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
  auto status = read_status(fd, deadline);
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
  auto placements = with_placement(parse_placement_list(read_list(dir_ + "/" + k_vdisplay_placements)),
                                   {m->display, f.x, f.y});
  return replace_file(dir_ + "/" + k_vdisplay_placements, format_placement_list(placements)) ? k_disp_change_failed : 0;
}

}  // namespace vemora
