/*
 * Opens a connection to the PulseAudio server and drives its main loop on the calling thread.
 * start_pulse makes the loop and context and begins connecting; connect then waits until the
 * context is ready. Server answers are handled only while iterate or settle runs the loop, so
 * wait_until alternates between testing its condition and iterating.
 */
#include "linux/pulse/connection.h"

#include <algorithm>
#include <thread>

#include <pulse/error.h>
#include <pulse/subscribe.h>

#include "linux/pulse/errors.h"
#include "linux/pulse/native.h"

namespace vemora {

namespace {

// The longest single sleep inside wait_until, and so the longest time before it looks at the
// running flag again.
constexpr auto k_poll_slice = std::chrono::milliseconds(100);
constexpr int k_settle_rounds = 64;

}  // namespace

// The callbacks are cleared first so that disconnecting cannot call into their owners, and the
// loop is freed last because the context uses its API. Either pointer may be null after a start
// that failed part-way.
PulseConnection::Native::~Native() {
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  if (loop) pa_mainloop_free(loop);
}

// Success here means only that the attempt is under way, not that the server has answered. On
// failure the half-built native still comes back in the result, which frees whatever was made.
PulseStart start_pulse(const std::string& client_name) {
  PulseStart s{std::make_unique<PulseConnection::Native>()};
  auto& n = *s.native;
  n.loop = pa_mainloop_new();
  if (!n.loop) {
    s.failed = PulseStart::Failed::loop;
    return s;
  }
  n.context = pa_context_new(pa_mainloop_get_api(n.loop), client_name.c_str());
  if (!n.context) {
    s.failed = PulseStart::Failed::context;
    return s;
  }
  // Never start a server of our own: a missing server is a missing audio system.
  if (pa_context_connect(n.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    s.failed = PulseStart::Failed::connect;
    s.error = pa_context_errno(n.context);
  }
  return s;
}

PulseConnection::PulseConnection(std::unique_ptr<Native> native, const std::atomic<bool>* running)
    : native_(std::move(native)), running_(running) {}

PulseConnection::~PulseConnection() = default;

Outcome<std::shared_ptr<PulseConnection>, CaptureError> PulseConnection::connect(const std::string& client_name,
                                                                                 const std::atomic<bool>* running) {
  using Result = Outcome<std::shared_ptr<PulseConnection>, CaptureError>;
  auto start = start_pulse(client_name);
  switch (start.failed) {
    case PulseStart::Failed::loop:
      return Result::failure({std::nullopt, "PulseAudio main loop could not be made"});
    case PulseStart::Failed::context:
      return Result::failure({std::nullopt, "PulseAudio context could not be made"});
    case PulseStart::Failed::connect:
      return Result::failure(pulse_capture_error(start.error, "connect to PulseAudio"));
    case PulseStart::Failed::nothing:
      break;
  }
  auto c = std::make_shared<PulseConnection>(std::move(start.native), running);
  pa_context* context = context_of(*c);
  auto e = c->wait_until([context] { return pa_context_get_state(context) == PA_CONTEXT_READY; }, k_timeout,
                         "connect to PulseAudio");
  if (e) return Result::failure(*e);
  return c;
}

bool PulseConnection::failed() const {
  auto s = pa_context_get_state(native_->context);
  return s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
}

CaptureError PulseConnection::error(const std::string& what) const {
  int code = pa_context_errno(native_->context);
  // A terminated context may carry no error code; without this the message would pair a failure
  // with the code for success.
  if (code == PA_OK && failed()) code = PA_ERR_CONNECTIONTERMINATED;
  return pulse_capture_error(code, what);
}

void PulseConnection::iterate(std::chrono::milliseconds max) {
  // libpulse takes a negative limit as "wait without end", so it is raised to 0, which polls
  // without sleeping.
  auto usec = std::chrono::duration_cast<std::chrono::microseconds>(std::max(max, std::chrono::milliseconds(0)));
  if (pa_mainloop_prepare(native_->loop, static_cast<int>(usec.count())) < 0) return;
  if (pa_mainloop_poll(native_->loop) < 0) return;
  pa_mainloop_dispatch(native_->loop);
}

// Packets gather during the sleep. Non-blocking rounds then handle them until one dispatches
// nothing or fails.
void PulseConnection::settle(std::chrono::milliseconds period) {
  std::this_thread::sleep_for(period);
  // Bounded, so a server that never stops talking cannot hold the thread here.
  for (int i = 0; i < k_settle_rounds; ++i)
    if (pa_mainloop_iterate(native_->loop, 0, nullptr) <= 0) return;
}

std::optional<CaptureError> PulseConnection::wait_until(const std::function<bool()>& done,
                                                        std::chrono::milliseconds timeout, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is tested before failure, stop and time-out, so an answer that came in the
    // last round still counts.
    if (done()) return std::nullopt;
    if (failed()) return error(what);
    if (stopped()) return CaptureError{std::nullopt, what + ": stopped"};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return pulse_capture_error(PA_ERR_TIMEOUT, what);
    // With 250 ms left this sleeps at most 100 ms; with 30 ms left, at most 30.
    iterate(std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(k_poll_slice)));
  }
}

}  // namespace vemora
