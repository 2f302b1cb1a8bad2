#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ports/delayed_calls.h"
#include "ports/log_sink.h"
#include "ports/protected_store.h"

namespace vemora {

// The keyring as the page's protected store meets it: one operation at a time, in call order, so
// that a write and a following remove land in that order. A keyring that is not there may take
// the whole D-Bus timeout per call to say so: its first answer has a time limit, and a first
// answer that fails or does not come stands for every later call, which then fails at once.
// The keyring's own errors are the causes; what the page gets and the log shows is
// "protected store: {operation} {key} failed: {cause}". Values never reach the log.
class ProtectedStoreQueue : public ProtectedStore {
 public:
  static constexpr std::chrono::milliseconds k_first_answer_limit{10000};

  ProtectedStoreQueue(ProtectedStore& keyring, DelayedCalls& later, LogSink& log);
  ~ProtectedStoreQueue() override;

  void read(const std::string& key, Responder respond) override;
  void write(const std::string& key, const std::string& value, Responder respond) override;
  void remove(const std::string& key, Responder respond) override;

 private:
  struct Call {
    std::string operation;
    std::string key;
    std::function<void(Responder)> start;
    Responder respond;
  };
  struct State;

  void submit(Call call);

  std::shared_ptr<State> state_;
};

}  // namespace vemora
