#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sockaddr_un;

namespace vemora {

// One instance per user: an exclusive lock file in the user's runtime directory stands for the
// named mutex, a user-only local socket beside it for the message window.
class SingleInstance {
 public:
  using OnMessage = std::function<void(const std::string& message)>;
  // Unanswered: another instance holds the lock but did not confirm the hand-over in time.
  enum class Outcome { First, HandedOver, Unanswered };

  explicit SingleInstance(std::string identifier) : identifier_(std::move(identifier)) {}
  ~SingleInstance();

  // Takes the lock and, as its holder, answers on the socket at once, keeping what arrives
  // until `listen`. While another instance holds the lock, hands it `hand_over` (at most
  // k_max_hand_over_bytes) until that instance confirms it, the lock comes free, or the
  // hand-over's time is up: a start never runs beside a holder.
  Outcome acquire(const std::string& hand_over);

  // First instance: hands each second start's message to `on_message` on the listener thread
  // (those that came before, at once on the caller's); false when nobody can reach this one.
  bool listen(OnMessage on_message);

  // Why the lock could not be looked for or served, or why the holder took no hand-over; empty
  // otherwise.
  const std::string& error() const { return error_; }

  // The folder the lock and socket live in; nothing, with the reason in `error`, when the
  // fallback folder is not this user's own private one.
  static std::optional<std::string> runtime_dir(std::string& error);

 private:
  // As the lock's holder: binds the socket and answers on it from now on.
  void serve(const sockaddr_un& addr);
  // Confirms a whole message on its connection and hands it on (or keeps it for `listen`);
  // nothing of it when it cannot be kept or its sender has gone.
  void take(int fd, const std::string& message);

  std::string identifier_;
  std::string error_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread listener_;
  std::mutex mutex_;
  OnMessage on_message_;
  std::vector<std::string> early_;
};

}  // namespace vemora
