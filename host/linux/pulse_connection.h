#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include "base/outcome.h"
#include "ports/capture_streams.h"

namespace vemora {

// One PulseAudio connection with a main loop of its own, run by the thread that calls it. Every
// wait is bounded: it gives up at its time-out, when the connection fails, and (when a running
// flag is given) within 100 ms of the flag reading false.
class PulseConnection {
 public:
  static Outcome<std::shared_ptr<PulseConnection>, CaptureError> connect(const std::string& client_name,
                                                                         const std::atomic<bool>* running);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_context* context() const { return context_; }
  bool failed() const;
  bool stopped() const { return running_ && !running_->load(); }
  // The connection's failure (or `what` with the context's last error).
  CaptureError error(const std::string& what) const;

  // Runs the main loop once, sleeping at most `max` for something to happen.
  void iterate(std::chrono::milliseconds max);
  // Sleeps for `period` without watching the connection, then handles everything that arrived
  // meanwhile. A capture thread that waits this way wakes once a period, however many packets
  // the server sends in it.
  void settle(std::chrono::milliseconds period);
  // Iterates until `done` holds. The error when it does not in time or the connection fails.
  std::optional<CaptureError> wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                                         const std::string& what);
  // Waits for an operation to finish and releases it.
  std::optional<CaptureError> complete(pa_operation* op, const std::string& what);

  static constexpr auto k_timeout = std::chrono::seconds(5);
  // How often a computer-sound capture thread wakes to take what arrived: two 20 ms chunks at a
  // time. Each wake-up costs far more than the work of a chunk, and 40 ms stays well within what
  // the page's relay buffers. (The microphone wakes on each packet: its voice goes on to the
  // virtual microphone, where every millisecond is heard.)
  static constexpr auto k_capture_period = std::chrono::milliseconds(40);

 private:
  PulseConnection(const std::atomic<bool>* running);
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  const std::atomic<bool>* running_;
};

}  // namespace vemora
