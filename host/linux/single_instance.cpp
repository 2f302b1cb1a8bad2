#include "linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/startup/single_instance_message.h"

namespace vemora {

namespace {

constexpr std::size_t k_max_message = 64 * 1024;

bool socket_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool send_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string SingleInstance::runtime_dir() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
  // Without a runtime directory, a per-user folder in /tmp, created private.
  std::string dir = "/tmp/vemora-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  return dir;
}

SingleInstance::~SingleInstance() {
  stopping_ = true;
  if (listener_.joinable()) listener_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

SingleInstance::Outcome SingleInstance::acquire(const std::string& hand_over) {
  std::string dir = runtime_dir();
  std::string lock_path = dir + "/" + single_instance_lock_name(identifier_) + ".lock";
  lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ >= 0 && flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Outcome::First;

  std::string sock_path = dir + "/" + single_instance_socket_name(identifier_);
  sockaddr_un addr;
  if (!socket_address(sock_path, addr)) return Outcome::First;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Outcome::First;
  bool sent = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && send_all(fd, hand_over);
  close(fd);
  if (lock_fd_ >= 0) {
    close(lock_fd_);
    lock_fd_ = -1;
  }
  return sent ? Outcome::HandedOver : Outcome::First;
}

bool SingleInstance::listen(OnMessage on_message) {
  if (lock_fd_ < 0) return false;  // we are not the lock holder: nobody should find us
  std::string sock_path = runtime_dir() + "/" + single_instance_socket_name(identifier_);
  sockaddr_un addr;
  if (!socket_address(sock_path, addr)) return false;
  // We hold the lock, so a socket file left there is stale.
  unlink(sock_path.c_str());
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  mode_t old = umask(0077);
  bool bound = bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  umask(old);
  if (!bound || ::listen(listen_fd_, 8) != 0) return false;

  listener_ = std::thread([this, on_message = std::move(on_message)] {
    while (!stopping_) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ucred peer{};
      socklen_t len = sizeof(peer);
      // Only our own user may hand over.
      if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
        close(client);
        continue;
      }
      std::string message;
      char buf[4096];
      while (message.size() < k_max_message) {
        pollfd c{client, POLLIN, 0};
        if (poll(&c, 1, 2000) <= 0) break;  // a silent client cannot hold the listener
        ssize_t n = recv(client, buf, sizeof(buf), 0);
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
        if (message.back() == '\0') break;
      }
      close(client);
      if (!message.empty() && message.back() == '\0') on_message(message);
    }
  });
  return true;
}

}  // namespace vemora
