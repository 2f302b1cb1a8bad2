/*
 * Holds the ownership rules of one server request, and the blocking wait for its answer.
 */
#include "linux/pulse/operation.h"

#include <utility>

namespace vemora {

PulseOperation& PulseOperation::operator=(PulseOperation&& other) noexcept {
  if (this != &other) {
    release();
    op_ = std::exchange(other.op_, nullptr);
  }
  return *this;
}

void PulseOperation::release() {
  if (!op_) return;
  if (running()) pa_operation_cancel(op_);
  pa_operation_unref(op_);
  op_ = nullptr;
}

// `op` is taken by value, so a request that timed out is cancelled by its destructor as this
// returns.
std::optional<CaptureError> complete(PulseConnection& c, PulseOperation op, const std::string& what) {
  if (!op) return c.error(what);
  return c.wait_until([&op] { return !op.running(); }, PulseConnection::k_timeout, what);
}

}  // namespace vemora
