/*
 * Turns the end of a capture into JSON, naming the reason in text.
 */
#include "core/audio/capture_ended_event.h"

namespace vemora {

Json to_json(const CaptureEndedEvent& event) {
  Json j;
  j["source"] = event.source;
  j["reason"] = event.reason == CaptureEndReason::GaveUp ? "gave-up" : "fatal";
  return j;
}

}  // namespace vemora
