#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dsp/capture_agc.h"
#include "core/wav/mic_wav_dump.h"
#include "ports/event_sink.h"

namespace vemora {

inline constexpr std::size_t k_chunk_frames = 960;  // 20 ms at 48 kHz
inline constexpr std::size_t k_chunk_bytes = k_chunk_frames * 8;

// The debug dumps of one microphone attempt, before and after level control.
struct MicDumps {
  std::optional<MicWavDump> original;
  std::optional<MicWavDump> processed;
};

// One attempt's way from captured bytes to "audio-chunk" events: the FIFO cut into 20 ms chunks
// and, for a microphone, the fold to mono, the dumps and level control.
class ChunkPipeline {
 public:
  // A computer-sound pipeline (stereo chunks).
  explicit ChunkPipeline(std::string key);
  // A microphone pipeline (mono, levelled chunks).
  ChunkPipeline(std::string key, MicDumps dumps);

  // Where the stream appends what it receives.
  std::vector<std::uint8_t>& fifo() { return fifo_; }
  // Sends every whole chunk the FIFO holds.
  void send_chunks(EventSink& events);

 private:
  void send_microphone(const std::uint8_t* frames, EventSink& events);

  std::string key_;
  bool microphone_;
  std::vector<std::uint8_t> fifo_;
  std::vector<float> mono_;
  CaptureAgc agc_;
  MicDumps dumps_;
};

}  // namespace vemora
