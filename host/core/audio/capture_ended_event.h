#pragma once
#include <string>

#include "base/reply.h"

namespace vemora {

// Sent once when a capture thread ends on its own, so that the page does not wait for chunks
// that will never come. A capture stopped through its running flag sends nothing.
inline constexpr const char* k_audio_capture_ended_event = "audio-capture-ended";

enum class CaptureEndReason { Fatal, GaveUp };

// The payload of "audio-capture-ended".
struct CaptureEndedEvent {
  std::string source;
  CaptureEndReason reason = CaptureEndReason::Fatal;
};

// {"source": the capture key, "reason": "fatal" or "gave-up"}.
Json to_json(const CaptureEndedEvent& event);

}  // namespace vemora
