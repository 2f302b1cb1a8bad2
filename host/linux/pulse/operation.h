#pragma once
#include <optional>
#include <string>

#include <pulse/operation.h>

#include "linux/pulse/connection.h"

namespace vemora {

// One request to the server, released on every path. Dropped while the server has not answered,
// it is cancelled first: its callback then never runs on an owner that is gone.
class PulseOperation {
 public:
  explicit PulseOperation(pa_operation* op) : op_(op) {}
  ~PulseOperation() { release(); }
  PulseOperation(PulseOperation&& other) noexcept : op_(other.op_) { other.op_ = nullptr; }
  PulseOperation& operator=(PulseOperation&& other) noexcept;
  PulseOperation(const PulseOperation&) = delete;
  PulseOperation& operator=(const PulseOperation&) = delete;

  // False when libpulse could not make the request.
  explicit operator bool() const { return op_ != nullptr; }
  bool running() const { return op_ && pa_operation_get_state(op_) == PA_OPERATION_RUNNING; }

 private:
  void release();
  pa_operation* op_;
};

// Waits (as the connection's waits do) until the server has answered `op`. The error when it
// does not in time, the connection fails, or the request could not be made.
std::optional<CaptureError> complete(PulseConnection& c, PulseOperation op, const std::string& what);

}  // namespace vemora
