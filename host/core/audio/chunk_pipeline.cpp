/*
 * Cuts the byte FIFO that a stream fills into chunks of 7680 bytes and emits them as base64
 * events. Computer sound goes out unchanged as stereo; microphone chunks pass through one mono
 * buffer that the dumps, level control and the event use in turn.
 */
#include "core/audio/chunk_pipeline.h"

#include <bit>
#include <cstring>
#include <span>

#include "core/audio/audio_chunk_event.h"
#include "core/text/base64.h"

namespace vemora {

static_assert(std::endian::native == std::endian::little, "samples travel as little-endian floats");

namespace {

constexpr std::size_t k_fifo_reserve = 8 * k_chunk_bytes;

void emit(EventSink& events, std::span<const std::uint8_t> payload, std::uint16_t channels, const std::string& key) {
  AudioChunkEvent event{base64_encode(payload), 48000, channels, key};
  events.emit(k_audio_chunk_event, to_json(event));
}

}  // namespace

ChunkPipeline::ChunkPipeline(std::string key) : key_(std::move(key)), microphone_(false) {
  fifo_.reserve(k_fifo_reserve);
}

ChunkPipeline::ChunkPipeline(std::string key, MicDumps dumps)
    : key_(std::move(key)), microphone_(true), mono_(k_chunk_frames), dumps_(std::move(dumps)) {
  fifo_.reserve(k_fifo_reserve);
}

void ChunkPipeline::send_chunks(EventSink& events) {
  // Counts the consumed bytes so that they are erased once, after the loop. With 20000 bytes
  // queued, two chunks leave (15360) and 4640 bytes wait for the next call.
  std::size_t taken = 0;
  while (fifo_.size() - taken >= k_chunk_bytes) {
    const std::uint8_t* chunk = fifo_.data() + taken;
    if (microphone_)
      send_microphone(chunk, events);
    else
      emit(events, {chunk, k_chunk_bytes}, 2, key_);
    taken += k_chunk_bytes;
  }
  fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void ChunkPipeline::send_microphone(const std::uint8_t* frames, EventSink& events) {
  for (std::size_t i = 0; i < k_chunk_frames; ++i) {
    float lr[2];
    // Copying the bytes avoids relying on the FIFO's alignment for floats.
    std::memcpy(lr, frames + i * 8, 8);
    mono_[i] = (lr[0] + lr[1]) * 0.5f;
  }
  if (dumps_.original) (void)dumps_.original->write(mono_);
  // Changes the buffer in place, so the original dump has to be written before it and the
  // processed one after.
  agc_.process(mono_);
  if (dumps_.processed) (void)dumps_.processed->write(mono_);
  emit(events, {reinterpret_cast<const std::uint8_t*>(mono_.data()), k_chunk_frames * sizeof(float)}, 1, key_);
}

}  // namespace vemora
