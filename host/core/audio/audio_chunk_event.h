#pragma once
#include <cstdint>
#include <string>

#include "base/reply.h"

namespace vemora {

inline constexpr const char* k_audio_chunk_event = "audio-chunk";

// The payload of "audio-chunk".
struct AudioChunkEvent {
  std::string samples_b64;
  std::uint32_t sample_rate = 48000;
  std::uint16_t channels = 2;
  std::string source;
};

// Keys in the order samples_b64, sample_rate, channels, source.
Json to_json(const AudioChunkEvent& event);

}  // namespace vemora
