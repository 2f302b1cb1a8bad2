#pragma once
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
// the web view's storage. A failure answers the keyring's own error text.
class KeychainProtectedStore : public ProtectedStore {
 public:
  explicit KeychainProtectedStore(std::string keyring_service) : keyring_service_(std::move(keyring_service)) {}
  void read(const std::string& key, Responder respond) override;
  void write(const std::string& key, const std::string& value, Responder respond) override;
  void remove(const std::string& key, Responder respond) override;

 private:
  // The reply of a finished job; nothing for a failure.
  using Answer = std::function<std::optional<Reply>(QKeychain::Job&)>;
  void run(QKeychain::Job* job, Responder respond, Answer answer);

  std::string keyring_service_;
  QObject context_;  // drops the jobs' callbacks when the store goes away
};

}  // namespace vemora
