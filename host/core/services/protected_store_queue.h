#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/delayed_calls.h"
#include "ports/log_sink.h"
#include "ports/page_events.h"
#include "ports/protected_store.h"

namespace vemora {

// The keyring as the page's protected store meets it: one operation at a time, in call order, so
// that a write and a following remove land in that order. A keyring that is not there may take
// the whole D-Bus timeout per call to say so, and a locked one waits for its unlock prompt: until
// it has answered once, an answer is awaited for a time limit. A call that fails for want of an
// answer takes the calls waiting behind it along; while one that outran the limit is still with
// the keyring, every new call fails at once with the same cause. Once that call is answered or
// fails after all, the next call asks the keyring again; and the first answer of a keyring that
// had left calls failing tells the pages (`k_answered_event`), which may ask again for what they
// could not read or keep. The keyring's own errors are the causes; what the page gets and the log
// shows is "protected store: {operation} {key} failed: {cause}". Values never reach the log.
class ProtectedStoreQueue : public ProtectedStore {
 public:
  static constexpr std::chrono::milliseconds k_first_answer_limit{10000};
  static constexpr std::string_view k_answered_event = "protected-store-answered";

  ProtectedStoreQueue(ProtectedStore& keyring, DelayedCalls& later, LogSink& log, PageEvents& pages);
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
