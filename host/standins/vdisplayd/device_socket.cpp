/*
 * Serves a Unix stream socket that carries control codes to the monitor servers and returns a
 * four-byte status for each. Once listening, a connection passes a user check and a free-slot
 * check, gets status 0, and occupies the single client slot. Its bytes collect in that slot until
 * whole frames can be decoded and dispatched. The slot's descriptor, -1 when free, is the state
 * that accepting, serving and expiry share.
 */
#include "standins/vdisplayd/device_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/display_records.h"
#include "core/display/device_frames.h"
#include "linux/interrupted_calls.h"
#include "standins/vdisplayd/vdisplayd_log.h"

namespace vemora {

namespace {

constexpr auto k_connection_deadline = std::chrono::seconds(10);

// Sends the status lowest byte first, so 5 goes out as 05 00 00 00. A client that has gone yields
// an error instead of SIGPIPE, and a full send buffer counts as failure rather than stalling.
bool write_status(int fd, std::uint32_t status) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(status >> (8 * i));
  return send(fd, bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT) == 4;
}

}  // namespace

bool DeviceSocket::listen_at(const std::string& path) {
  path_ = path;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, because the terminating zero must fit.
  if (path.size() >= sizeof address.sun_path) {
    log_line("device path too long: " + path);
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());  // a socket left by a stand-in that was killed; the lock says none runs
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // bind creates the socket file with mode 0600 under this mask, leaving no moment when others
  // could connect. The mask is process-wide, so it is restored at once.
  mode_t old = umask(0177);
  int bound = listener_ < 0 ? -1 : bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old);
  if (bound != 0 || listen(listener_, 8) != 0) {
    log_line("cannot listen on " + path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

int DeviceSocket::timeout() const {
  if (client_.fd < 0) return -1;
  // Clamped at zero, since a negative result would read as having no client.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client_.deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

void DeviceSocket::accept_client() {
  int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
    write_status(fd, 5);  // ERROR_ACCESS_DENIED
    ::close(fd);
    return;
  }
  if (client_.fd >= 0) {
    // The device is opened without sharing: a second open fails while the first is held.
    write_status(fd, k_error_sharing_violation);
    ::close(fd);
    return;
  }
  // Status 0 tells the client its open succeeded, ahead of any request's answer.
  if (!write_status(fd, 0)) {
    ::close(fd);
    return;
  }
  // The deadline is fixed here; later traffic does not extend it.
  client_ = Client{fd, std::chrono::steady_clock::now() + k_connection_deadline, {}};
}

void DeviceSocket::client_ready() {
  if (client_.fd >= 0 && !serve_client()) close_client();
}

void DeviceSocket::end_overdue_client() {
  if (client_.fd >= 0 && std::chrono::steady_clock::now() >= client_.deadline) close_client();
}

void DeviceSocket::close_client() {
  if (client_.fd >= 0) ::close(client_.fd);
  // Frees the slot and drops a half-received frame, so it cannot run into the next client's bytes.
  client_ = Client{};
}

void DeviceSocket::remove() const { unlink(path_.c_str()); }

bool DeviceSocket::serve_client() {
  std::uint8_t buf[4096];
  ssize_t n = retry_interrupted([&] { return recv(client_.fd, buf, sizeof buf, 0); });
  // Nothing to read yet keeps the connection; zero bytes means the client closed it.
  if (n < 0 && errno == EAGAIN) return true;
  if (n <= 0) return false;
  client_.buffer.insert(client_.buffer.end(), buf, buf + n);
  auto frames = take_device_frames(client_.buffer);
  for (const auto& frame : frames.whole)
    if (!write_status(client_.fd, handle(frame.code, frame.input))) return false;
  // Whole frames ahead of the oversized one have already been answered.
  if (frames.oversized) {
    write_status(client_.fd, k_error_invalid_parameter);
    return false;
  }
  return true;
}

std::uint32_t DeviceSocket::handle(std::uint32_t code, std::span<const std::uint8_t> input) {
  auto request = decode_display_request(code, input);
  // A bare status in place of a request means decoding refused it, and no monitor is touched.
  if (auto* status = std::get_if<std::uint32_t>(&request)) {
    log_line("refused code 0x" + hex8(code) + " with " + std::to_string(input.size()) + " input bytes: " +
             win32_error_text(*status));
    return *status;
  }
  if (auto* r = std::get_if<PlugInRequest>(&request)) return monitors_.plug_in(*r);
  if (auto* r = std::get_if<PlugOutRequest>(&request)) return monitors_.plug_out(*r);
  return monitors_.update_mode(std::get<UpdateModeRequest>(request));
}

}  // namespace vemora
