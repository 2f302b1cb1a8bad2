#pragma once
#include <deque>
#include <functional>
#include <string>

#include <QObject>

#include "linux/qt/qt_host_services.h"

namespace vemora {

// The page's token pair in the user's keyring (the Secret Service, through qtkeychain), never in
// the web view's storage. Operations: read {key} → text or null, write {key, value}, remove {key}.
// Only the entries of the token pair may be named. Values never reach a log line.
class ProtectedStoreService : public ServiceOperations {
 public:
  explicit ProtectedStoreService(std::string keyring_service) : keyring_service_(std::move(keyring_service)) {}
  void call(std::string_view operation, const Json& args, const std::string& caller, Responder respond) override;

  static bool is_entry_name(std::string_view key);

 private:
  // Keyring jobs run one at a time so that a write and a following remove land in call order.
  void enqueue(std::function<void()> job);
  void job_done();

  std::string keyring_service_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  QObject context_;  // drops the jobs' callbacks when the service goes away
};

}  // namespace vemora
