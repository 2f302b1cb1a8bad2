#include "core/services/protected_store_queue.h"

#include <cstdint>

namespace vemora {

struct ProtectedStoreQueue::State : std::enable_shared_from_this<State> {
  ProtectedStore& keyring;
  DelayedCalls& later;
  LogSink& log;
  PageEvents& pages;
  std::deque<Call> waiting;
  // The call whose answer its caller still awaits, while the keyring has it.
  std::optional<Call> current;
  // The keyring has a call of ours (also one answered to its caller as too late).
  bool keyring_busy = false;
  std::uint64_t serial = 0;
  bool answered = false;
  // A call failed before the keyring had answered: its first answer is news for the pages.
  bool missed = false;
  // The cause while a call that outran the time limit is still with the keyring.
  std::optional<std::string> overdue_because;

  State(ProtectedStore& k, DelayedCalls& d, LogSink& l, PageEvents& p) : keyring(k), later(d), log(l), pages(p) {}

  void fail(Call& call, const std::string& cause) {
    auto message = "protected store: " + call.operation + " " + call.key + " failed: " + cause;
    log.line("[ProtectedStore] " + message);
    call.respond(Reply::error(message));
  }

  // Calls queued on a keyring that has not answered meet the same keyring.
  void fail_waiting(const std::string& cause) {
    auto left = std::move(waiting);
    waiting.clear();
    for (auto& call : left) fail(call, cause);
  }

  void took_answer() {
    answered = true;
    if (!missed) return;
    missed = false;
    log.line("[ProtectedStore] the keyring answers now");
    pages.broadcast(k_answered_event, nullptr);
  }

  void next() {
    if (keyring_busy || waiting.empty()) return;
    current = std::move(waiting.front());
    waiting.pop_front();
    keyring_busy = true;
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
    if (!keyring_busy || serial != ticket) return;
    keyring_busy = false;
    if (!current) {
      // Its caller was told it came too late; what it says now decides the next call.
      overdue_because.reset();
      if (reply.ok)
        took_answer();
      else
        log.line("[ProtectedStore] the keyring failed after all: " + reply.error_message());
      next();
      return;
    }
    Call call = std::move(*current);
    current.reset();
    if (reply.ok) {
      took_answer();
      call.respond(std::move(reply));
    } else {
      auto cause = reply.error_message();
      fail(call, cause);
      if (!answered) {
        missed = true;
        fail_waiting(cause);
      }
    }
    next();
  }

  void timed_out() {
    Call call = std::move(*current);
    current.reset();
    auto cause = "the keyring did not answer within " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(k_first_answer_limit).count()) + " s";
    missed = true;
    overdue_because = cause;
    fail(call, cause);
    fail_waiting(cause);
  }
};

ProtectedStoreQueue::ProtectedStoreQueue(ProtectedStore& keyring, DelayedCalls& later, LogSink& log, PageEvents& pages)
    : state_(std::make_shared<State>(keyring, later, log, pages)) {}

ProtectedStoreQueue::~ProtectedStoreQueue() = default;

void ProtectedStoreQueue::submit(Call call) {
  if (state_->overdue_because) {
    state_->fail(call, *state_->overdue_because);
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
