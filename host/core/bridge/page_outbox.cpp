/*
 * Decides for each outgoing message whether it rides in the current call's answer, is emitted at
 * once or is queued. The count of queued messages and the open call's answer slot together keep
 * the sending order.
 */
#include "core/bridge/page_outbox.h"

#include <utility>

namespace vemora {

std::optional<std::string> PageOutbox::during_call(const std::function<void()>& handle) {
  // A nested call gets its own empty slot; the outer one is put back on return and on a throw.
  Call outer = std::exchange(call_, Call{true, std::nullopt});
  try {
    handle();
  } catch (...) {
    call_ = std::move(outer);
    throw;
  }
  return std::exchange(call_, std::move(outer)).answer;
}

void PageOutbox::send(std::string message) {
  if (!ports_.on_call_thread() || waiting_.load(std::memory_order_acquire) > 0) {
    enqueue(std::move(message));
    return;
  }
  if (!call_.open) {
    ports_.emit(std::move(message));
    return;
  }
  if (!call_.answer) {
    call_.answer = std::move(message);
    return;
  }
  // Sent now, it would reach the page before the answer that carries the earlier message.
  enqueue(std::move(message));
}

void PageOutbox::enqueue(std::string message) {
  waiting_.fetch_add(1, std::memory_order_acq_rel);
  ports_.queue([weak = weak_from_this(), message = std::move(message)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    self->ports_.emit(std::move(message));
    // Counted down after the emit, so a send made during it still queues.
    self->waiting_.fetch_sub(1, std::memory_order_acq_rel);
  });
}

}  // namespace vemora
