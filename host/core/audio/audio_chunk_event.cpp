/*
 * Copies an audio chunk into a JSON object, with the samples passed through as text.
 */
#include "core/audio/audio_chunk_event.h"

namespace vemora {

Json to_json(const AudioChunkEvent& event) {
  Json j;
  j["samples_b64"] = event.samples_b64;
  j["sample_rate"] = event.sample_rate;
  j["channels"] = event.channels;
  j["source"] = event.source;
  return j;
}

}  // namespace vemora
