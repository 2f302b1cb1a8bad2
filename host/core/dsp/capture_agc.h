#pragma once
#include <cstdint>
#include <span>

namespace vemora {

// Level control of the microphone path: aims speech at -18 dBFS RMS, keeps the noise under
// -38 dBFS, moves the gain slowly, protects peaks and soft-limits with a tanh knee. Runs on
// 20 ms mono blocks at 48 kHz, in single precision; a fresh one per capture attempt.
class CaptureAgc {
 public:
  void process(std::span<float> block);

  float noise_floor() const { return noise_floor_; }
  float speech_level() const { return speech_level_; }
  std::uint32_t speech_blocks() const { return speech_blocks_; }
  float current_gain() const { return current_gain_; }
  bool converged() const { return converged_; }

 private:
  float noise_floor_ = 0.0056234133f;  // -45 dBFS
  float speech_level_ = 0.0f;
  std::uint32_t speech_blocks_ = 0;
  float current_gain_ = 1.0f;
  bool converged_ = false;
};

}  // namespace vemora
