#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

// A failure of the audio stack, carrying the HRESULT the capture loop classifies when the
// failure has one.
struct CaptureError {
  std::optional<std::uint32_t> hresult;
  std::string text;
};

enum class EndpointDirection { Capture, Render };

struct AudioEndpoint {
  std::string id;
  EndpointDirection direction = EndpointDirection::Capture;
  std::string handle;  // the adapter's own reference to what it records
};

// One opened audio stream: 48 kHz, stereo, 32-bit float frames (8 bytes each).
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // Microphone streams: asks the system for its communications processing.
  virtual std::optional<CaptureError> set_communications_category() = 0;
  // Initialises and starts the stream; `loopback` records what a render endpoint plays.
  virtual std::optional<CaptureError> start(bool loopback) = 0;
  // Waits at most `timeout` for audio (or a failure to report); false when nothing came.
  virtual bool wait_for_audio(std::chrono::milliseconds timeout) = 0;
  // Appends the frames of one packet to `fifo`; an empty packet appends nothing.
  virtual std::optional<CaptureError> take_packet(std::vector<std::uint8_t>& fifo) = 0;
  virtual void stop() = 0;
};

// One connection to the audio system, made per capture attempt.
class CaptureSession {
 public:
  virtual ~CaptureSession() = default;
  virtual Outcome<AudioEndpoint, CaptureError> open_endpoint(const std::string& id) = 0;
  virtual Outcome<AudioEndpoint, CaptureError> default_capture_endpoint() = 0;
  virtual Outcome<std::unique_ptr<CaptureStream>, CaptureError> activate(const AudioEndpoint& endpoint) = 0;
  // Everything the machine plays except the process tree of `excluded_pid`.
  virtual Outcome<std::unique_ptr<CaptureStream>, CaptureError> activate_process_loopback(
      std::uint32_t excluded_pid) = 0;
};

class CaptureSessions {
 public:
  virtual ~CaptureSessions() = default;
  // `running` is read while the adapter waits, so that no wait outlives a stop by long.
  virtual Outcome<std::unique_ptr<CaptureSession>, CaptureError> connect(const std::atomic<bool>& running) = 0;
};

}  // namespace vemora
