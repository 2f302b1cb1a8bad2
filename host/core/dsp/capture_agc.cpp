/*
 * Measures each block, updates slow estimates of noise and speech level, steers a gain from them
 * and scales the samples in place. State carries over between blocks, so they must arrive in
 * order, and the smoothing constants hold only for 20 ms blocks. The gain adapts on speech blocks
 * alone; otherwise it is held, except that the peak check may lower it.
 */
#include "core/dsp/capture_agc.h"

#include <algorithm>
#include <cmath>

namespace vemora {

namespace {

// The parameters at a block of T = 0.02 s.
constexpr float k_target_rms = 0.12589254f;     // -18 dBFS
constexpr float k_max_gain = 100.0f;            // +40 dB
constexpr float k_min_gain = 1.0f;              // the adaptation never attenuates
constexpr float k_peak_limit = 0.95f;
constexpr float k_noise_ceiling = 0.012589254f;  // -38 dBFS
// Step per block: 24 dB/s over 0.02 s is 0.48 dB, a factor of 10^(0.48/20) = 1.0568.
constexpr float k_rise_fast = 1.0568175f;        // 24 dB/s
constexpr float k_rise_slow = 1.0139114f;        // 6 dB/s
constexpr float k_fall = 0.94623715f;            // -24 dB/s
constexpr float k_converge_ratio = 1.2589254f;   // 2 dB
constexpr float k_abs_floor = 0.001f;            // -60 dBFS
constexpr float k_gate_margin = 2.8183829f;      // +9 dB
constexpr float k_floor_up = 0.0066444874f;      // 3 s
// Smoothing factor per block, 1 - exp(-0.02 / 0.3) = 0.0645.
constexpr float k_floor_down = 0.064493f;        // 0.3 s
constexpr float k_speech_alpha = 0.0099501610f;  // 2 s
constexpr std::uint32_t k_warmup_blocks = 13;    // 0.25 s
constexpr float k_least_level = 1e-6f;
constexpr float k_peak_ceiling = 0.98f;

}  // namespace

void CaptureAgc::process(std::span<float> block) {
  if (block.empty()) return;
  float peak = 0.0f;
  float sum = 0.0f;
  // One NaN or infinity would poison the noise floor and freeze the gain for the attempt.
  for (float& x : block) {
    if (!std::isfinite(x)) x = 0.0f;
    peak = std::max(peak, std::fabs(x));
    sum += x * x;
  }
  const float rms = std::sqrt(sum / static_cast<float>(block.size()));

  // The floor drops quickly into pauses but climbs slowly, so speech lifts it little.
  const float k = rms < noise_floor_ ? k_floor_down : k_floor_up;
  noise_floor_ += k * (rms - noise_floor_);
  if (noise_floor_ < k_least_level) noise_floor_ = k_least_level;

  const bool speech = rms > k_abs_floor && rms > noise_floor_ * k_gate_margin;
  if (speech) {
    speech_level_ += k_speech_alpha * (rms - speech_level_);
    // Stops counting at 14, the first block past the warm-up, so it cannot overflow.
    if (speech_blocks_ <= k_warmup_blocks) ++speech_blocks_;
    if (speech_blocks_ > k_warmup_blocks && speech_level_ > k_least_level) {
      float desired = k_target_rms / speech_level_;
      // Limits how far noise is raised: a floor of 0.0056 allows a gain of about 2.24, even if the
      // speech level asks for 12.
      const float noise_cap = k_noise_ceiling / std::max(noise_floor_, k_least_level);
      if (desired > noise_cap) desired = noise_cap;
      if (desired > k_max_gain) desired = k_max_gain;
      // Applied last, so a noise cap below 1 still yields a gain of 1.
      if (desired < k_min_gain) desired = k_min_gain;
      if (desired > current_gain_)
        current_gain_ = std::min(desired, current_gain_ * (converged_ ? k_rise_slow : k_rise_fast));
      else
        current_gain_ = std::max(desired, current_gain_ * k_fall);
      // Once set this stays set, and later rises use the slow rate.
      if (desired / k_converge_ratio < current_gain_ && current_gain_ < desired * k_converge_ratio) converged_ = true;
    }
  }

  // Acts at once, not at the k_fall rate, and may go below k_min_gain: peak 0.5 at gain 4 cuts the
  // gain to 1.96.
  if (peak * current_gain_ > k_peak_ceiling) current_gain_ = k_peak_ceiling / peak;

  constexpr float rest = 1.0f - k_peak_limit;
  for (float& x : block) {
    float s = x * current_gain_;
    if (s > k_peak_limit)
      s = k_peak_limit + rest * std::tanh((s - k_peak_limit) / rest);
    else if (s < -k_peak_limit)
      s = -(k_peak_limit + rest * std::tanh((-s - k_peak_limit) / rest));
    x = s;
  }
}

}  // namespace vemora
