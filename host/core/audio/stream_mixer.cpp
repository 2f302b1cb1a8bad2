/*
 * Queues float samples per source and adds the playing queues into one stereo buffer. push creates
 * a source's queue on first use and trims one that grew too long; mix drains the playing queues
 * and leaves silence where they fall short.
 */
#include "core/audio/stream_mixer.h"

#include <algorithm>
#include <cstring>

namespace vemora {

void StreamMixer::push(std::uint32_t source, std::span<const std::uint8_t> bytes) {
  Queue& q = queues_[source];
  q.partial.insert(q.partial.end(), bytes.begin(), bytes.end());
  // Input may split a sample: 10 bytes give two floats and leave 2 bytes in `partial` for the next
  // push.
  std::size_t whole = q.partial.size() / sizeof(float);
  for (std::size_t i = 0; i < whole; ++i) {
    float s;
    std::memcpy(&s, q.partial.data() + i * sizeof(float), sizeof(float));
    q.samples.push_back(s);
  }
  q.partial.erase(q.partial.begin(), q.partial.begin() + static_cast<std::ptrdiff_t>(whole * sizeof(float)));
  if (q.samples.size() > max_ * 2) {
    // Cuts down to the prebuffer, not to the maximum, so that one cut makes room for a while.
    std::size_t drop = q.samples.size() - prebuffer_ * 2;
    q.samples.erase(q.samples.begin(), q.samples.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

void StreamMixer::remove(std::uint32_t source) { queues_.erase(source); }

void StreamMixer::mix(std::size_t frames, std::vector<std::uint8_t>& out) {
  sum_.assign(frames * 2, 0.0f);
  for (auto& [source, q] : queues_) {
    if (!q.playing && q.samples.size() >= prebuffer_ * 2 && !q.samples.empty()) q.playing = true;
    if (!q.playing) continue;
    // Rounds down to whole frames: of 7 queued samples 6 are mixed and the odd one waits for its
    // partner.
    std::size_t n = std::min(sum_.size(), q.samples.size() & ~std::size_t{1});
    for (std::size_t i = 0; i < n; ++i) sum_[i] += q.samples[i];
    q.samples.erase(q.samples.begin(), q.samples.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < sum_.size()) q.playing = false;  // ran dry: wait for a new prebuffer
  }
  auto at = out.size();
  out.resize(at + sum_.size() * sizeof(float));
  std::memcpy(out.data() + at, sum_.data(), sum_.size() * sizeof(float));
}

}  // namespace vemora
