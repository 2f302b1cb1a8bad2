#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "ports/protected_store.h"

namespace QKeychain {
class Job;
}

namespace vemora {

// The page's token pair in the user's keyring (the Secret Service, through qtkeychain), never in
// the web view's storage. Values never reach a log line.
class KeychainProtectedStore : public ProtectedStore {
 public:
  explicit KeychainProtectedStore(std::string keyring_service) : keyring_service_(std::move(keyring_service)) {}
  void read(const std::string& key, Responder respond) override;
  void write(const std::string& key, const std::string& value, Responder respond) override;
  void remove(const std::string& key, Responder respond) override;

 private:
  // The reply of a finished job; nothing for a failure, which is logged and answered.
  using Answer = std::function<std::optional<Reply>(QKeychain::Job&)>;
  void run(std::function<QKeychain::Job*()> make, std::string operation, std::string key, Responder respond,
           Answer answer);
  // Keyring jobs run one at a time so that a write and a following remove land in call order.
  void enqueue(std::function<void()> job);
  void job_done();

  std::string keyring_service_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  QObject context_;  // drops the jobs' callbacks when the store goes away
};

}  // namespace vemora
