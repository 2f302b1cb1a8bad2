/*
 * Implements the capture ports on PulseAudio. connect() opens a connection and wraps it in a
 * session; the session resolves a device id to an endpoint whose handle is the source name to
 * record, and activate() makes a stream for that handle. Recording begins with the stream's
 * start(), after which the caller alternates wait_for_audio() and take_packet(). Session and
 * streams share the connection, which lives until the last of them is gone, while the process
 * table is held by reference and must outlive them.
 */
#include "linux/pulse_capture_sessions.h"

#include <algorithm>

#include "linux/pulse/devices.h"
#include "linux/pulse/record_stream.h"
#include "linux/pulse_process_loopback.h"

namespace vemora {

namespace {

using EndpointOutcome = Outcome<AudioEndpoint, CaptureError>;
using StreamOutcome = Outcome<std::unique_ptr<CaptureStream>, CaptureError>;

// A microphone (or a sink's monitor) as one record stream.
class PulseEndpointStream : public CaptureStream {
 public:
  PulseEndpointStream(std::shared_ptr<PulseConnection> c, std::string source)
      : connection_(std::move(c)), source_(std::move(source)) {}

  std::optional<CaptureError> set_communications_category() override {
    // Read only when start() builds the stream, so it has to be set before that.
    role_ = "phone";  // lets PulseAudio's filters (echo cancelling) treat it as a call
    return std::nullopt;
  }
  // Has to succeed before wait_for_audio() or take_packet() is called, since both use stream_
  // without checking it.
  std::optional<CaptureError> start(bool) override {
    // A render endpoint's handle already names its monitor.
    stream_ = std::make_unique<PulseRecordStream>(connection_, "Vemora microphone", PulseRecordStream::Options{role_, {}});
    return stream_->open(source_);
  }
  bool wait_for_audio(std::chrono::milliseconds timeout) override {
    // Fixed once, so that server traffic other than audio, which also wakes the loop, does not
    // lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Failures return true as well: the caller then goes on to take_packet(), which reports the
      // error, instead of waiting out the timeout.
      if (stream_->readable() || stream_->failed() || connection_->failed()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // The cast cuts to whole milliseconds, so 0.4 ms left counts as 0 and ends the wait.
      if (left <= std::chrono::milliseconds(0)) return false;
      // Woken by the server's packet itself: each 20 ms chunk leaves as soon as it is there, for
      // the user's voice that goes on to the virtual microphone.
      connection_->iterate(left);
    }
  }
  std::optional<CaptureError> take_packet(std::vector<std::uint8_t>& fifo) override {
    // Checked first so that a lost connection is reported as such and not as a failure of the
    // stream.
    if (connection_->failed()) return connection_->error("PulseAudio connection");
    return stream_->take(fifo);
  }
  // Ends the recording but keeps the connection; a new start() is needed before the next wait.
  void stop() override { stream_.reset(); }

 private:
  std::shared_ptr<PulseConnection> connection_;
  std::string source_;
  std::string role_;
  std::unique_ptr<PulseRecordStream> stream_;
};

class PulseCaptureSession : public CaptureSession {
 public:
  PulseCaptureSession(std::shared_ptr<PulseConnection> c, ProcessTable& processes)
      : connection_(std::move(c)), processes_(processes) {}

  EndpointOutcome open_endpoint(const std::string& id) override {
    auto source = pulse_source_named(*connection_, id);
    // An outcome without a value means the look-up itself failed. A look-up that worked but found
    // nothing holds an empty optional and goes on to the sinks.
    if (!source) return EndpointOutcome::failure(source.error());
    // Record what was found: pipewire-pulse answers a sink's name with its monitor.
    if (const auto& found = source.value())
      return AudioEndpoint{id, found->is_monitor ? EndpointDirection::Render : EndpointDirection::Capture, found->name};
    auto sink = pulse_sink_named(*connection_, id);
    if (!sink) return EndpointOutcome::failure(sink.error());
    // The id stays the sink's name while the handle is its monitor: a sink "out" with the monitor
    // "out.monitor" gives {"out", Render, "out.monitor"}.
    if (sink.value()) return AudioEndpoint{id, EndpointDirection::Render, sink.value()->monitor_source};
    return EndpointOutcome::failure({std::nullopt, "no PulseAudio source or sink named '" + id + "'"});
  }

  EndpointOutcome default_capture_endpoint() override {
    auto names = pulse_server_names(*connection_);
    if (!names) return EndpointOutcome::failure(names.error());
    const std::string& name = names.value().default_source;
    // An empty name means the server has no default. It skips the look-up and ends in the same
    // failure as a default that no longer exists.
    auto source = name.empty() ? Outcome<std::optional<PulseDevice>, CaptureError>(std::nullopt)
                               : pulse_source_named(*connection_, name);
    if (!source) return EndpointOutcome::failure(source.error());
    if (!source.value()) return EndpointOutcome::failure({std::nullopt, "no default PulseAudio source"});
    return AudioEndpoint{name, EndpointDirection::Capture, name};
  }

  StreamOutcome activate(const AudioEndpoint& endpoint) override {
    // Nothing is asked of the server here, so a source that has vanished shows up only in the
    // stream's start().
    return std::unique_ptr<CaptureStream>(std::make_unique<PulseEndpointStream>(connection_, endpoint.handle));
  }

  StreamOutcome activate_process_loopback(std::uint32_t excluded_pid) override {
    return std::unique_ptr<CaptureStream>(std::make_unique<PulseProcessLoopback>(connection_, processes_, excluded_pid));
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  ProcessTable& processes_;
};

}  // namespace

// The flag is passed on by address, so it has to outlive the session and the streams made from it.
Outcome<std::unique_ptr<CaptureSession>, CaptureError> PulseCaptureSessions::connect(const std::atomic<bool>& running) {
  auto c = PulseConnection::connect("Vemora capture", &running);
  if (!c) return Outcome<std::unique_ptr<CaptureSession>, CaptureError>::failure(c.error());
  return std::unique_ptr<CaptureSession>(std::make_unique<PulseCaptureSession>(std::move(c.value()), processes_));
}

}  // namespace vemora
