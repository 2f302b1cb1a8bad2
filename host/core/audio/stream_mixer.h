#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

namespace vemora {

// Sums several 48 kHz stereo float streams that arrive at their own pace into one. A source
// joins the mix once it has `prebuffer_frames` queued and leaves it again when it runs dry, so
// that delivery jitter does not tear its sound; a source that runs ahead by more than
// `max_frames` (clock drift) loses its oldest frames.
class StreamMixer {
 public:
  StreamMixer(std::size_t prebuffer_frames, std::size_t max_frames)
      : prebuffer_(prebuffer_frames), max_(max_frames) {}

  void push(std::uint32_t source, std::span<const std::uint8_t> bytes);
  void remove(std::uint32_t source);
  // Appends `frames` mixed frames (8 bytes each) to `out`; silence where no source plays.
  void mix(std::size_t frames, std::vector<std::uint8_t>& out);

  std::size_t source_count() const { return queues_.size(); }

 private:
  struct Queue {
    std::deque<float> samples;          // interleaved left, right
    std::vector<std::uint8_t> partial;  // bytes of an incomplete sample
    bool playing = false;
  };

  std::size_t prebuffer_;
  std::size_t max_;
  std::map<std::uint32_t, Queue> queues_;
  std::vector<float> sum_;
};

}  // namespace vemora
