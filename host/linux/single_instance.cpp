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

constexpr std::size_t k_max_clients = 32;
// Messages that arrive before the program listens: more are not confirmed, so their starts
// try again.
constexpr std::size_t k_max_early = 16;
// A client has this long, in all, to deliver its message; a second start as long per attempt.
constexpr auto k_connection_deadline = std::chrono::seconds(2);
// How long a second start keeps trying while another instance holds the lock: beyond it, that
// instance does not serve its socket (stopped, or hung).
constexpr auto k_hand_over_deadline = std::chrono::seconds(10);
constexpr auto k_retry_pause = std::chrono::milliseconds(50);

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
  std::string lock_path = *dir + "/" + single_instance_lock_name(identifier_) + ".lock";
  lock_fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    error_ = "cannot open " + lock_path + ": " + std::strerror(errno);
    return Outcome::First;
  }
  sockaddr_un addr;
  if (!socket_address(*dir + "/" + single_instance_socket_name(identifier_), addr)) {
    error_ = "the instance socket's path in " + *dir + " is too long";
    return Outcome::First;
  }

  // Whoever takes the lock first is the first instance; every other start hands over to it,
  // however soon after it came. The holder may not serve yet, or may be ending: try again.
  const auto deadline = Clock::now() + k_hand_over_deadline;
  while (true) {
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
      serve(addr);
      return Outcome::First;
    }
    if (hand_over_to(addr, hand_over, std::min(deadline, Clock::now() + k_connection_deadline)))
      return Outcome::HandedOver;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(k_retry_pause);
  }
  close(lock_fd_);
  lock_fd_ = -1;
  error_ = "another instance holds " + lock_path + " but did not take this start within " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(k_hand_over_deadline).count()) + " s";
  return Outcome::Unanswered;
}

bool SingleInstance::listen(OnMessage on_message) {
  std::lock_guard lock(mutex_);
  if (listen_fd_ < 0) return false;
  on_message_ = std::move(on_message);
  for (const auto& message : early_) on_message_(message);
  early_.clear();
  return true;
}

void SingleInstance::take(int fd, const std::string& message) {
  std::lock_guard lock(mutex_);
  if (!on_message_ && early_.size() >= k_max_early) return;
  if (send(fd, &k_received, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) return;
  if (on_message_)
    on_message_(message);
  else
    early_.push_back(message);
}

void SingleInstance::serve(const sockaddr_un& addr) {
  // We hold the lock, so a socket file left there is stale.
  unlink(addr.sun_path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  mode_t old = umask(0077);
  bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  umask(old);
  if (!bound || ::listen(fd, 16) != 0) {
    error_ = "cannot listen on " + std::string(addr.sun_path) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return;
  }
  listen_fd_ = fd;

  listener_ = std::thread([this] {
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
        // A start that got no receipt tries again or gives up: its message is not ours to act on.
        if (c.framing.state() == HandOverFraming::State::Whole) take(c.fd, c.framing.message());
        close(c.fd);
        c.fd = -1;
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
        clients.push_back({client, Clock::now() + k_connection_deadline, HandOverFraming(k_max_hand_over_bytes)});
      }
    }
    for (const auto& c : clients) close(c.fd);
  });
}

}  // namespace vemora
