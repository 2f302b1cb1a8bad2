/*
 * Owns one PulseAudio main loop and context and runs them on the caller's thread. There is no
 * background thread: requests go out, answers come in and callbacks run only while iterate(),
 * settle() or wait_until() turns the loop. wait_until() is the base of the blocking calls;
 * connect() uses it to reach the ready state and complete() to see a request answered. An object
 * from a successful connect() has both loop and context, which the other methods rely on.
 */
#include "linux/pulse_connection.h"

#include <algorithm>
#include <thread>

#include <pulse/error.h>
#include <pulse/subscribe.h>

#include "linux/pulse_errors.h"

namespace vemora {

namespace {

// The longest single poll in wait_until(), and so about the longest time before a stop request is
// noticed.
constexpr auto k_poll_slice = std::chrono::milliseconds(100);
constexpr int k_settle_rounds = 64;

}  // namespace

PulseConnection::PulseConnection(const std::atomic<bool>* running) : running_(running) {
  loop_ = pa_mainloop_new();
}

PulseConnection::~PulseConnection() {
  if (context_) {
    // Disconnecting changes the context's state, so the callbacks are removed first and none runs
    // on an object that is being destroyed.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  // Freed last because the context works through this loop's API. Either pointer is null when
  // connect() gave up early.
  if (loop_) pa_mainloop_free(loop_);
}

Outcome<std::shared_ptr<PulseConnection>, CaptureError> PulseConnection::connect(const std::string& client_name,
                                                                                 const std::atomic<bool>* running) {
  using Result = Outcome<std::shared_ptr<PulseConnection>, CaptureError>;
  // From here on `c` owns what is made, so each failure return below frees the loop and context
  // through the destructor.
  std::shared_ptr<PulseConnection> c(new PulseConnection(running));
  if (!c->loop_) return Result::failure({std::nullopt, "PulseAudio main loop could not be made"});
  c->context_ = pa_context_new(pa_mainloop_get_api(c->loop_), client_name.c_str());
  if (!c->context_) return Result::failure({std::nullopt, "PulseAudio context could not be made"});
  // Never start a server of our own: a missing server is a missing audio system.
  if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return Result::failure(pulse_capture_error(pa_context_errno(c->context_), "connect to PulseAudio"));
  // pa_context_connect only begins the connection; the handshake takes place while this wait turns
  // the loop.
  auto e = c->wait_until([&] { return pa_context_get_state(c->context_) == PA_CONTEXT_READY; }, k_timeout,
                         "connect to PulseAudio");
  if (e) return Result::failure(*e);
  return c;
}

bool PulseConnection::failed() const {
  auto s = pa_context_get_state(context_);
  return s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
}

CaptureError PulseConnection::error(const std::string& what) const {
  int code = pa_context_errno(context_);
  // A context can have ended without an error code. Reporting PA_OK would carry no HRESULT, while
  // this code maps to invalidated resources.
  if (code == PA_OK && failed()) code = PA_ERR_CONNECTIONTERMINATED;
  return pulse_capture_error(code, what);
}

void PulseConnection::iterate(std::chrono::milliseconds max) {
  // libpulse takes microseconds in an int: 100 ms becomes 100000, and about 2147 s is the most
  // that fits. A negative value would mean blocking without limit, so it is raised to 0.
  auto usec = std::chrono::duration_cast<std::chrono::microseconds>(std::max(max, std::chrono::milliseconds(0)));
  // The three steps make up one turn of the loop and must run in this order; when one fails the
  // rest are skipped.
  if (pa_mainloop_prepare(loop_, static_cast<int>(usec.count())) < 0) return;
  if (pa_mainloop_poll(loop_) < 0) return;
  pa_mainloop_dispatch(loop_);
}

// Sleeps without turning the loop, so that events pile up, then handles them without blocking
// until a round finds nothing to do or fails.
void PulseConnection::settle(std::chrono::milliseconds period) {
  std::this_thread::sleep_for(period);
  // Bounded, so a server that never stops talking cannot hold the thread here.
  for (int i = 0; i < k_settle_rounds; ++i)
    if (pa_mainloop_iterate(loop_, 0, nullptr) <= 0) return;
}

std::optional<CaptureError> PulseConnection::wait_until(const std::function<bool()>& done,
                                                        std::chrono::milliseconds timeout, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before anything else, so a condition that already holds succeeds even with a timeout
    // of 0 or on a failed connection.
    if (done()) return std::nullopt;
    if (failed()) return error(what);
    if (stopped()) return CaptureError{std::nullopt, what + ": stopped"};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return pulse_capture_error(PA_ERR_TIMEOUT, what);
    // With 250 ms left and a silent server this polls for about 100, 100 and 50 ms; traffic ends a
    // poll sooner and the condition is tested again.
    iterate(std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(k_poll_slice)));
  }
}

// Takes over the caller's reference to `op` and gives it up on success and failure alike.
std::optional<CaptureError> PulseConnection::complete(pa_operation* op, const std::string& what) {
  if (!op) return error(what);
  auto e = wait_until([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, k_timeout, what);
  // After a failed wait the request may still be running; cancelling keeps its callback from
  // running later on data the caller has let go of.
  if (e) pa_operation_cancel(op);
  pa_operation_unref(op);
  return e;
}

}  // namespace vemora
