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
#include <memory>
#include <vector>

#include "core/auth/request_line_reader.h"
#include "linux/interrupted_calls.h"

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;

std::string system_error_text(int error) { return std::strerror(error); }

int poll_timeout_ms(Clock::time_point now, Clock::time_point until) {
  if (until <= now) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// After a failed accept (out of descriptors, say) the listener rests before it tries again:
// the pending connection stays ready, and polling it at once would spin.
constexpr auto k_first_accept_rest = std::chrono::milliseconds(50);
constexpr auto k_longest_accept_rest = std::chrono::milliseconds(1000);

class PosixCallbackListener : public CallbackListener {
 public:
  PosixCallbackListener(int fd, std::uint16_t port, CallbackListenerLimits limits,
                        std::shared_ptr<ConnectionBudget> budget)
      : fd_(fd), port_(port), limits_(limits), budget_(std::move(budget)) {}

  ~PosixCallbackListener() override {
    for (auto& c : connections_) close_connection(c);
    ::close(fd_);
  }

  std::uint16_t port() const override { return port_; }

  std::optional<ReceivedLine> next_line(Clock::time_point until) override {
    while (ready_.empty()) {
      auto now = Clock::now();
      if (now >= until) return std::nullopt;
      close_expired(now);
      const bool resting = now < accept_rest_until_;
      // A resting listener is left out of the poll (a negative descriptor is skipped).
      std::vector<pollfd> fds{{resting ? -1 : fd_, POLLIN, 0}};
      Clock::time_point wake = resting ? std::min(until, accept_rest_until_) : until;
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
    close_connection(*it);
    connections_.erase(it);
  }

  void close_unanswered(std::uint64_t id) override {
    auto it = find(id);
    if (it == connections_.end()) return;
    close_connection(*it);
    connections_.erase(it);
  }

 private:
  struct Connection {
    std::uint64_t id;
    std::uint64_t place;  // in the budget, which closes fd
    int fd;
    Clock::time_point deadline;
    RequestLineReader reader;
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
        close_connection(*it);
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
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // A failed accept is ignored, but the next attempt waits a little longer each time.
        accept_rest_ = std::min<Clock::duration>(accept_rest_ == Clock::duration::zero() ? k_first_accept_rest
                                                                                        : accept_rest_ * 2,
                                                 k_longest_accept_rest);
        accept_rest_until_ = Clock::now() + accept_rest_;
        return;
      }
      accept_rest_ = Clock::duration::zero();
      // Beyond this attempt's bound, its own oldest unfinished connection makes room; beyond
      // that of all attempts together, the oldest unfinished one of any attempt: a crowd of idle
      // senders cannot lock out the browser's callback.
      if (connections_.size() >= limits_.max_connections) {
        auto oldest = std::find_if(connections_.begin(), connections_.end(), [](const Connection& c) { return !c.complete; });
        if (oldest == connections_.end()) {
          ::close(client);
          continue;
        }
        close_connection(*oldest);
        connections_.erase(oldest);
      }
      auto place = budget_->admit(client);
      if (!place) {
        ::close(client);
        continue;
      }
      connections_.push_back({next_id_++, *place, client, Clock::now() + limits_.connection_deadline,
                              RequestLineReader(limits_.max_line_bytes)});
    }
  }

  void close_connection(const Connection& c) { budget_->release(c.place); }

  void read_from(int fd) {
    auto it = std::find_if(connections_.begin(), connections_.end(), [fd](const Connection& c) { return c.fd == fd; });
    if (it == connections_.end() || it->complete || it->closed) return;
    Connection& c = *it;
    // A newer connection took its place and shut it down: whatever it sent is not a line.
    if (budget_->displaced(c.place)) {
      c.closed = true;
      return;
    }
    char chunk[4096];
    while (true) {
      ssize_t n = retry_interrupted([&] { return ::recv(c.fd, chunk, std::min(c.reader.room(), sizeof chunk), 0); });
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) c.closed = true;
        return;
      }
      auto state = n == 0 ? c.reader.end_of_stream() : c.reader.add({chunk, static_cast<std::size_t>(n)});
      if (state == RequestLineReader::State::Complete) {
        hand_out(c);
        return;
      }
      if (state == RequestLineReader::State::TooLong) {
        c.closed = true;  // too long a line: no answer
        return;
      }
    }
  }

  void hand_out(Connection& c) {
    if (!budget_->finish(c.place)) {
      c.closed = true;  // displaced meanwhile
      return;
    }
    c.complete = true;
    ready_.push_back({c.id, c.reader.line()});
  }

  // Unread request bytes would make the close a reset, and the browser would show an error
  // instead of the page; read away what has arrived, a bounded amount.
  static void discard_unread(int fd) {
    char chunk[4096];
    for (int i = 0; i < 16; ++i) {
      ssize_t n = retry_interrupted([&] { return ::recv(fd, chunk, sizeof chunk, 0); });
      if (n <= 0) return;
    }
  }

  static void send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = retry_interrupted([&] { return ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
      if (n >= 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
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
  std::shared_ptr<ConnectionBudget> budget_;
  Clock::duration accept_rest_ = Clock::duration::zero();
  Clock::time_point accept_rest_until_{};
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
  return std::unique_ptr<CallbackListener>(
      std::make_unique<PosixCallbackListener>(fd, ntohs(address.sin_port), limits, budget_));
}

}  // namespace vemora
