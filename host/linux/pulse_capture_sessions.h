#pragma once
#include "ports/capture_streams.h"
#include "ports/process_table.h"

namespace vemora {

// Capture attempts on PulseAudio, each on a connection and main loop of its own. Device ids are
// PulseAudio names: a source is recorded directly, a sink through its monitor.
class PulseCaptureSessions : public CaptureSessions {
 public:
  explicit PulseCaptureSessions(ProcessTable& processes) : processes_(processes) {}
  Outcome<std::unique_ptr<CaptureSession>, CaptureError> connect(const std::atomic<bool>& running) override;

 private:
  ProcessTable& processes_;
};

}  // namespace vemora
