#include "core/services/protected_store_queue.h"

#include <cstdint>

namespace vemora {

struct ProtectedStoreQueue::State : std::enable_shared_from_this<State> {
  ProtectedStore& keyring;
  DelayedCalls& later;
  LogSink& log;
  std::deque<Call> waiting;
  std::optional<Call> current;
  std::uint64_t serial = 0;
  bool answered = false;
  std::optional<std::string> absent_because;

  State(ProtectedStore& k, DelayedCalls& d, LogSink& l) : keyring(k), later(d), log(l) {}

  void fail(Call& call, const std::string& cause) {
    auto message = "protected store: " + call.operation + " " + call.key + " failed: " + cause;
    log.line("[ProtectedStore] " + message);
    call.respond(Reply::error(message));
  }

  void take_as_absent(const std::string& cause) {
    absent_because = cause;
    auto left = std::move(waiting);
    waiting.clear();
    for (auto& call : left) fail(call, cause);
  }

  void next() {
    if (current || waiting.empty()) return;
    current = std::move(waiting.front());
    waiting.pop_front();
    auto ticket = ++serial;
    std::weak_ptr<State> weak = weak_from_this();
    if (!answered) {
      later.after(k_first_answer_limit, [weak, ticket] {
        if (auto self = weak.lock(); self && self->current && self->serial == ticket) self->timed_out();
      });
    }
    // The keyring may answer before start() returns, and that answer ends `current`.
    auto start = std::move(current->start);
    start([weak, ticket](Reply reply) {
      if (auto self = weak.lock()) self->finished(ticket, std::move(reply));
    });
  }

  void finished(std::uint64_t ticket, Reply reply) {
    if (!current || serial != ticket) return;  // already answered as too late
    Call call = std::move(*current);
    current.reset();
    if (reply.ok) {
      answered = true;
      call.respond(std::move(reply));
    } else {
      auto cause = reply.error_message();
      fail(call, cause);
      if (!answered) take_as_absent(cause);
    }
    next();
  }

  void timed_out() {
    Call call = std::move(*current);
    current.reset();
    auto cause = "the keyring did not answer within " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(k_first_answer_limit).count()) + " s";
    fail(call, cause);
    take_as_absent(cause);
  }
};

ProtectedStoreQueue::ProtectedStoreQueue(ProtectedStore& keyring, DelayedCalls& later, LogSink& log)
    : state_(std::make_shared<State>(keyring, later, log)) {}

ProtectedStoreQueue::~ProtectedStoreQueue() = default;

void ProtectedStoreQueue::submit(Call call) {
  if (state_->absent_because) {
    state_->fail(call, *state_->absent_because);
    return;
  }
  state_->waiting.push_back(std::move(call));
  state_->next();
}

void ProtectedStoreQueue::read(const std::string& key, Responder respond) {
  submit({"read", key, [&keyring = state_->keyring, key](Responder r) { keyring.read(key, std::move(r)); },
          std::move(respond)});
}

void ProtectedStoreQueue::write(const std::string& key, const std::string& value, Responder respond) {
  submit({"write", key,
          [&keyring = state_->keyring, key, value](Responder r) { keyring.write(key, value, std::move(r)); },
          std::move(respond)});
}

void ProtectedStoreQueue::remove(const std::string& key, Responder respond) {
  submit({"remove", key, [&keyring = state_->keyring, key](Responder r) { keyring.remove(key, std::move(r)); },
          std::move(respond)});
}

}  // namespace vemora
