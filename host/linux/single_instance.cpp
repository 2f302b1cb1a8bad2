#include "linux/single_instance.h"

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
#include <cstdlib>
#include <cstring>

#include "core/startup/single_instance_message.h"

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t k_max_message = 64 * 1024;
constexpr std::size_t k_max_clients = 32;
// A client has this long, in all, to deliver its message; a second start as long to hand over.
constexpr auto k_connection_deadline = std::chrono::seconds(2);

bool socket_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int ms_until(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

// Waits for `events` on fd until the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, ms_until(deadline));
    if (n > 0) return (p.revents & events) != 0;
    if (n == 0 || errno != EINTR) return false;
  }
}

// The holder's answer once it has the whole message: without it, the message may have been
// dropped (a holder busy with other connections closes ours unread).
constexpr char k_received = '\x06';

// Connects, sends the whole message and waits for the holder's receipt before the deadline, on
// a non-blocking socket, so that a holder that does not accept (or a full backlog) cannot hold
// this start.
bool hand_over_to(const sockaddr_un& addr, const std::string& data, Clock::time_point deadline) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  if (!ok && (errno == EINPROGRESS || errno == EAGAIN) && wait_for(fd, POLLOUT, deadline)) {
    int error = 0;
    socklen_t len = sizeof(error);
    ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }
  std::size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      ok = wait_for(fd, POLLOUT, deadline);
    } else if (!(n < 0 && errno == EINTR)) {
      ok = false;
    }
  }
  bool received = false;
  while (ok && !received && wait_for(fd, POLLIN, deadline)) {
    char answer = 0;
    ssize_t n = recv(fd, &answer, 1, 0);
    if (n == 1) received = answer == k_received;
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN) || (n == 1 && !received)) break;
  }
  close(fd);
  return received;
}

struct Client {
  int fd;
  Clock::time_point deadline;
  HandOverFraming framing;
};

}  // namespace

std::optional<std::string> SingleInstance::runtime_dir(std::string& error) {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return std::string(dir);
  // Without a runtime directory, a per-user folder in the temporary folder, which must be ours
  // and private: another user who made it first could otherwise answer for us.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vemora-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) == 0) {
    chmod(dir.c_str(), 0700);
  } else if (errno != EEXIST) {
    error = "cannot create " + dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 07777) != 0700) {
    error = dir + " is not a folder of this user with mode 0700; refusing to use it";
    return std::nullopt;
  }
  return dir;
}

SingleInstance::~SingleInstance() {
  stopping_ = true;
  if (listener_.joinable()) listener_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

SingleInstance::Outcome SingleInstance::acquire(const std::string& hand_over) {
  auto dir = runtime_dir(error_);
  if (!dir) return Outcome::First;
  dir_ = *dir;
  std::string lock_path = dir_ + "/" + single_instance_lock_name(identifier_) + ".lock";
  lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ >= 0 && flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return Outcome::First;
  if (lock_fd_ >= 0) {
    close(lock_fd_);
    lock_fd_ = -1;
  }

  sockaddr_un addr;
  if (!socket_address(dir_ + "/" + single_instance_socket_name(identifier_), addr)) return Outcome::First;
  return hand_over_to(addr, hand_over, Clock::now() + k_connection_deadline) ? Outcome::HandedOver : Outcome::First;
}

bool SingleInstance::listen(OnMessage on_message) {
  if (lock_fd_ < 0) return false;  // we are not the lock holder: nobody should find us
  std::string sock_path = dir_ + "/" + single_instance_socket_name(identifier_);
  sockaddr_un addr;
  if (!socket_address(sock_path, addr)) return false;
  // We hold the lock, so a socket file left there is stale.
  unlink(sock_path.c_str());
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return false;
  mode_t old = umask(0077);
  bool bound = bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  umask(old);
  if (!bound || ::listen(listen_fd_, 16) != 0) return false;

  listener_ = std::thread([this, on_message = std::move(on_message)] {
    // One thread serves every connection at once; each has a deadline for its whole message.
    std::vector<Client> clients;
    while (!stopping_) {
      std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
      int timeout = 200;
      for (const auto& c : clients) {
        fds.push_back({c.fd, POLLIN, 0});
        timeout = std::min(timeout, ms_until(c.deadline));
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) continue;

      for (std::size_t i = 0; i < clients.size(); ++i) {
        auto& c = clients[i];
        bool done = Clock::now() >= c.deadline;
        if (!done && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
          char buf[4096];
          ssize_t n = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
          auto state = n > 0 ? c.framing.add({buf, static_cast<std::size_t>(n)}) : c.framing.state();
          done = (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) || state != HandOverFraming::State::Reading;
        }
        if (!done) continue;
        // A start that got no receipt goes on as an ordinary instance: its message is not ours
        // to act on.
        bool delivered = c.framing.state() == HandOverFraming::State::Whole &&
                         send(c.fd, &k_received, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1;
        close(c.fd);
        c.fd = -1;
        if (delivered) on_message(c.framing.message());
      }
      clients.erase(std::remove_if(clients.begin(), clients.end(), [](const Client& c) { return c.fd < 0; }),
                    clients.end());

      if (!(fds[0].revents & POLLIN)) continue;
      int client;
      while ((client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
        ucred peer{};
        socklen_t len = sizeof(peer);
        // Only our own user may hand over.
        if (clients.size() >= k_max_clients || getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
            peer.uid != getuid()) {
          close(client);
          continue;
        }
        clients.push_back({client, Clock::now() + k_connection_deadline, HandOverFraming(k_max_message)});
      }
    }
    for (const auto& c : clients) close(c.fd);
  });
  return true;
}

}  // namespace vemora
