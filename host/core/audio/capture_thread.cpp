/*
 * Runs capture attempts one after another until the running flag reads false, a failure is not
 * recoverable, or the backoff gives up. An attempt connects a session, opens computer sound or a
 * microphone by the request's mode, then moves packets from the stream through a ChunkPipeline to
 * the event sink. It returns its error instead of reporting it; the outer loop then either logs it
 * and sends an ended event, or sleeps and tries again. Session, stream and pipeline are rebuilt
 * per attempt, so only the backoff carries over.
 */
#include "core/audio/capture_thread.h"

#include <memory>
#include <optional>

#include "core/audio/capture_ended_event.h"
#include "core/audio/capture_errors.h"
#include "core/audio/chunk_pipeline.h"
#include "core/audio/reset_backoff.h"
#include "core/text/placeholders.h"

namespace vemora {

namespace {

// Bounds one wait so that the loop gets back to the running flag; a longer value would delay a
// stop by as much.
constexpr auto k_audio_wait = std::chrono::milliseconds(100);
constexpr std::uint32_t k_sample_rate = 48000;

using StreamOutcome = Outcome<std::unique_ptr<CaptureStream>, CaptureError>;

// `loopback` travels with the stream because start needs it, and a microphone request can also end
// up on a render endpoint.
struct OpenedStream {
  std::unique_ptr<CaptureStream> stream;
  bool loopback = false;
};

// How an attempt ended: the flag read false, or an error.
struct AttemptEnd {
  std::optional<CaptureError> error;
};

class Attempt {
 public:
  Attempt(CaptureServices& s, const CaptureRequest& r, const std::atomic<bool>& running)
      : s_(s), r_(r), running_(running) {}

  AttemptEnd run() {
    // Declared before the opened stream, so the stream is destroyed first and the session it came
    // from outlives it.
    auto session = s_.sessions.connect(running_);
    if (!session) return {session.error()};
    auto opened = r_.mode == "loopback" ? open_computer_sound(*session.value()) : open_microphone(*session.value());
    if (!opened) return {opened.error()};
    CaptureStream& stream = *opened.value().stream;
    if (auto e = stream.start(opened.value().loopback)) return {e};

    // The mode picks the constructor: loopback chunks stay stereo, microphone chunks become mono
    // and can be dumped. Bytes short of a whole chunk are lost with the pipeline when the attempt
    // ends.
    auto pipeline = r_.mode == "loopback" ? ChunkPipeline(r_.key) : ChunkPipeline(r_.key, make_dumps());
    for (;;) {
      if (!running_.load()) {
        stream.stop();
        return {};
      }
      if (!stream.wait_for_audio(k_audio_wait)) continue;
      if (auto e = stream.take_packet(pipeline.fifo())) return {e};
      pipeline.send_chunks(s_.events);
    }
  }

 private:
  Outcome<OpenedStream, CaptureError> open_computer_sound(CaptureSession& session) {
    // Our own process tree holds the web view and, on this host, the processes its sound
    // leaves through, so the whole tree is excluded.
    const std::uint32_t own = s_.processes.current_pid();
    s_.log.line(fill("[WASAPI] Process loopback excluding pid={} (vemora={})", {std::to_string(own), std::to_string(own)}));
    auto stream = session.activate_process_loopback(own);
    if (!stream) return Outcome<OpenedStream, CaptureError>::failure(stream.error());
    return OpenedStream{std::move(stream.value()), true};
  }

  Outcome<OpenedStream, CaptureError> open_microphone(CaptureSession& session) {
    std::optional<AudioEndpoint> endpoint;
    // An id that does not open is logged rather than returned, so the default input takes over; a
    // failure there does end the attempt.
    if (r_.device_id) {
      auto chosen = session.open_endpoint(*r_.device_id);
      if (chosen)
        endpoint = chosen.value();
      else
        s_.log.line(fill("[WASAPI] mic device id gone ({}) \u2014 falling back to default input", {describe(chosen.error())}));
    }
    if (!endpoint) {
      auto fallback = session.default_capture_endpoint();
      if (!fallback) return Outcome<OpenedStream, CaptureError>::failure(fallback.error());
      endpoint = fallback.value();
    }
    auto stream = session.activate(*endpoint);
    if (!stream) return Outcome<OpenedStream, CaptureError>::failure(stream.error());
    if (auto e = stream.value()->set_communications_category())
      s_.log.line(fill("[WASAPI] set_properties(Communications) failed: {} \u2014 continuing without OS-level enhancements",
                       {describe(*e)}));
    return OpenedStream{std::move(stream.value()), endpoint->direction == EndpointDirection::Render};
  }

  // Both dumps stay empty unless the variable is exactly "1" and the folder is found; the pipeline
  // then skips its writes. One timestamp serves both.
  MicDumps make_dumps() {
    MicDumps dumps;
    if (s_.environment.get("VEMORA_MIC_WAV_DUMP") != "1") return dumps;
    auto folder = s_.downloads.path();
    if (!folder) return dumps;
    const auto seconds = s_.clock.unix_seconds();
    dumps.original = MicWavDump::create(s_.files, s_.log, folder.value(), "original", k_sample_rate, seconds);
    dumps.processed = MicWavDump::create(s_.files, s_.log, folder.value(), "processed", k_sample_rate, seconds);
    return dumps;
  }

  CaptureServices& s_;
  const CaptureRequest& r_;
  const std::atomic<bool>& running_;
};

}  // namespace

void capture_thread_main(CaptureServices& services, const CaptureRequest& request, const std::atomic<bool>& running) {
  ResetBackoff backoff;
  for (;;) {
    if (!running.load()) return;
    const auto started = services.clock.now();
    AttemptEnd end = Attempt(services, request, running).run();
    // No error means that the attempt saw the flag read false, so no ended event is sent.
    if (!end.error) return;
    // A stop that cut an adapter's wait short is not a failure of the device.
    if (!running.load()) return;

    const CaptureError& error = *end.error;
    if (!is_recoverable(error)) {
      services.log.line(fill("[WASAPI] fatal capture error ({}): {}", {request.key, describe(error)}));
      services.events.emit(k_audio_capture_ended_event, to_json(CaptureEndedEvent{request.key, CaptureEndReason::Fatal}));
      return;
    }
    services.log.line(fill("[WASAPI] capture reset ({}): {} \u2014 re-initializing", {request.key, describe(error)}));
    // Measured over the whole attempt, opening included: failing after 1.5 s counts as quick,
    // after exactly 2 s it does not.
    const bool quick = services.clock.now() - started < ResetBackoff::k_quick_attempt;
    auto decision = backoff.on_reset(quick);
    if (decision.give_up) {
      services.log.line(
          fill("[WASAPI] giving up ({}) after {} recoverable resets", {request.key, std::to_string(decision.counter)}));
      services.events.emit(k_audio_capture_ended_event, to_json(CaptureEndedEvent{request.key, CaptureEndReason::GaveUp}));
      return;
    }
    services.clock.sleep_for(decision.pause);
  }
}

}  // namespace vemora
