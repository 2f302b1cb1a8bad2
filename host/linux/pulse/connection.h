#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "ports/capture_streams.h"

namespace vemora {

// libpulse behind one wrapper: only the files of linux/pulse/ include <pulse/...>. The headers
// for its users (connection.h, devices.h, record_stream.h, sink_input_watch.h, recording_scan.h)
// show no libpulse type; native.h and operation.h are for the wrapper's own files.
//
// Threading and locking, for a connection and everything made on it (streams, watches,
// look-ups):
// - A connection runs a main loop of its own, libpulse's plain one (not the threaded one), on
//   the thread that calls it. There is no loop thread and so no lock: one thread at a time uses a
//   connection and what is made on it (the capture thread, or the caller of a one-off listing).
// - libpulse calls back only inside iterate(), settle() and the waits (wait_until and every call
//   that waits for the server's answer), on that thread.
// - A callback (a watch's handler) may change its owner's state and start what does not wait
//   (a look-up, PulseRecordStream::open_async); it must never wait or iterate: the loop cannot
//   run inside itself.
// - Every wait is bounded: it gives up at its time-out, when the connection fails, and (when a
//   running flag is given) within 100 ms of the flag reading false.
class PulseConnection {
 public:
  // libpulse's loop and context (native.h).
  struct Native;

  static Outcome<std::shared_ptr<PulseConnection>, CaptureError> connect(const std::string& client_name,
                                                                         const std::atomic<bool>* running);
  PulseConnection(std::unique_ptr<Native> native, const std::atomic<bool>* running);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  Native& native() const { return *native_; }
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

  static constexpr auto k_timeout = std::chrono::seconds(5);
  // How often a computer-sound capture thread wakes to take what arrived: two 20 ms chunks at a
  // time. Each wake-up costs far more than the work of a chunk, and 40 ms stays well within what
  // the page's relay buffers. (The microphone wakes on each packet: its voice goes on to the
  // virtual microphone, where every millisecond is heard.)
  static constexpr auto k_capture_period = std::chrono::milliseconds(40);

 private:
  std::unique_ptr<Native> native_;
  const std::atomic<bool>* running_;
};

}  // namespace vemora
