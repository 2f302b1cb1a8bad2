#include "linux/loopback_callback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;

std::string system_error_text(int error) { return std::strerror(error); }

int poll_timeout_ms(Clock::time_point now, Clock::time_point until) {
  if (until <= now) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

class PosixCallbackListener : public CallbackListener {
 public:
  PosixCallbackListener(int fd, std::uint16_t port, CallbackListenerLimits limits)
      : fd_(fd), port_(port), limits_(limits) {}

  ~PosixCallbackListener() override {
    for (auto& c : connections_) ::close(c.fd);
    ::close(fd_);
  }

  std::uint16_t port() const override { return port_; }

  std::optional<ReceivedLine> next_line(Clock::time_point until) override {
    while (ready_.empty()) {
      auto now = Clock::now();
      if (now >= until) return std::nullopt;
      close_expired(now);
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      Clock::time_point wake = until;
      for (auto& c : connections_) {
        if (c.complete) continue;
        fds.push_back({c.fd, POLLIN, 0});
        wake = std::min(wake, c.deadline);
      }
      int n = ::poll(fds.data(), fds.size(), poll_timeout_ms(now, wake));
      if (n < 0) continue;  // EINTR; nothing else is expected from poll here
      if (fds[0].revents & POLLIN) accept_pending();
      for (std::size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents) read_from(fds[i].fd);
      sweep_closed();
    }
    ReceivedLine line = std::move(ready_.front());
    ready_.pop_front();
    return line;
  }

  void answer(std::uint64_t id, std::string_view bytes) override {
    auto it = find(id);
    if (it == connections_.end()) return;
    discard_unread(it->fd);
    send_all(it->fd, bytes, it->deadline);
    ::shutdown(it->fd, SHUT_WR);
    ::close(it->fd);
    connections_.erase(it);
  }

  void close_unanswered(std::uint64_t id) override {
    auto it = find(id);
    if (it == connections_.end()) return;
    ::close(it->fd);
    connections_.erase(it);
  }

 private:
  struct Connection {
    std::uint64_t id;
    int fd;
    Clock::time_point deadline;
    std::string buffer;
    bool complete = false;  // its line is handed out and awaits the answer
    bool closed = false;
  };

  std::deque<Connection>::iterator find(std::uint64_t id) {
    return std::find_if(connections_.begin(), connections_.end(), [id](const Connection& c) { return c.id == id; });
  }

  void close_expired(Clock::time_point now) {
    for (auto& c : connections_)
      if (!c.complete && c.deadline <= now) c.closed = true;
    sweep_closed();
  }

  void sweep_closed() {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->closed) {
        ::close(it->fd);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void accept_pending() {
    while (true) {
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR) continue;
        return;  // EAGAIN, or a failed accept, which is ignored
      }
      if (connections_.size() >= limits_.max_connections) {
        // The oldest unfinished connection makes room: a crowd of idle senders cannot lock out
        // the browser's callback.
        auto oldest = std::find_if(connections_.begin(), connections_.end(), [](const Connection& c) { return !c.complete; });
        if (oldest == connections_.end()) {
          ::close(client);
          continue;
        }
        ::close(oldest->fd);
        connections_.erase(oldest);
      }
      connections_.push_back({next_id_++, client, Clock::now() + limits_.connection_deadline, {}});
    }
  }

  void read_from(int fd) {
    auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const Connection& c) { return c.fd == fd; });
    if (it == connections_.end() || it->complete || it->closed) return;
    Connection& c = *it;
    char chunk[4096];
    while (true) {
      std::size_t room = limits_.max_line_bytes - c.buffer.size();
      ssize_t n = ::recv(c.fd, chunk, std::min(room, sizeof chunk), 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) c.closed = true;
        return;
      }
      if (n == 0) {  // the peer closed its side: what it sent is the line
        hand_out(c, c.buffer.size());
        return;
      }
      std::size_t before = c.buffer.size();
      c.buffer.append(chunk, static_cast<std::size_t>(n));
      auto feed = c.buffer.find('\n', before);
      if (feed != std::string::npos) {
        hand_out(c, feed + 1);
        return;
      }
      if (c.buffer.size() >= limits_.max_line_bytes) {
        c.closed = true;  // too long a line: no answer
        return;
      }
    }
  }

  void hand_out(Connection& c, std::size_t length) {
    c.complete = true;
    ready_.push_back({c.id, c.buffer.substr(0, length)});
    c.buffer.clear();
  }

  // Unread request bytes would make the close a reset, and the browser would show an error
  // instead of the page; read away what has arrived, a bounded amount.
  static void discard_unread(int fd) {
    char chunk[4096];
    for (int i = 0; i < 16; ++i) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
    }
  }

  static void send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n >= 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return;
      auto now = Clock::now();
      if (now >= deadline) return;
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, poll_timeout_ms(now, deadline));
    }
  }

  int fd_;
  std::uint16_t port_;
  CallbackListenerLimits limits_;
  std::deque<Connection> connections_;
  std::deque<ReceivedLine> ready_;
  std::uint64_t next_id_ = 1;
};

}  // namespace

Outcome<std::unique_ptr<CallbackListener>> LoopbackCallbackListeners::open_loopback(const CallbackListenerLimits& limits) {
  using Result = Outcome<std::unique_ptr<CallbackListener>>;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Result::failure(system_error_text(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0) {
    int error = errno;
    ::close(fd);
    return Result::failure(system_error_text(error));
  }
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    int error = errno;
    ::close(fd);
    return Result::failure(system_error_text(error));
  }
  return std::unique_ptr<CallbackListener>(std::make_unique<PosixCallbackListener>(fd, ntohs(address.sin_port), limits));
}

}  // namespace vemora
