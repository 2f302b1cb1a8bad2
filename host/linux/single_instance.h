#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vemora {

// One instance per user: an exclusive lock file in the user's runtime directory stands for the
// named mutex, a user-only local socket beside it for the message window.
class SingleInstance {
 public:
  using OnMessage = std::function<void(const std::string& message)>;
  enum class Outcome { First, HandedOver };

  explicit SingleInstance(std::string identifier) : identifier_(std::move(identifier)) {}
  ~SingleInstance();

  // Takes the lock; when another instance holds it and confirms on its socket that it received
  // `hand_over`, answers HandedOver. A holder that does not confirm in time leaves this one an
  // ordinary instance.
  Outcome acquire(const std::string& hand_over);

  // First instance: listens on the socket; `on_message` runs on the listener thread.
  bool listen(OnMessage on_message);

  // Why the lock could not be looked for (its folder was refused), or empty.
  const std::string& error() const { return error_; }

  // The folder the lock and socket live in; nothing, with the reason in `error`, when the
  // fallback folder is not this user's own private one.
  static std::optional<std::string> runtime_dir(std::string& error);

 private:
  std::string identifier_;
  std::string dir_;
  std::string error_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread listener_;
};

}  // namespace vemora
