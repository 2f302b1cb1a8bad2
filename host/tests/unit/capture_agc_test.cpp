#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "core/dsp/capture_agc.h"

using namespace vemora;

namespace {

using Block = std::vector<float>;

// A sine of the given RMS; 1 kHz fits 20 whole periods into one 960-sample block.
Block tone(double rms, double hz = 1000) {
  Block b(960);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<float>(rms * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * hz * i / 48000.0));
  return b;
}
Block silence() { return Block(960, 0.0f); }

void run(CaptureAgc& agc, Block block, int times = 1) {
  for (int i = 0; i < times; ++i) {
    Block b = block;
    agc.process(b);
  }
}

// Expected values were worked out from the algorithm's formulas in double precision.
struct Scenario {
  const char* name;
  std::function<void(CaptureAgc&)> feed;
  double floor, level, gain;
  unsigned speech_blocks;
  bool converged;
};

class CaptureAgcScenario : public testing::TestWithParam<Scenario> {};

TEST_P(CaptureAgcScenario, EndsInTheStateTheFormulasGive) {
  const Scenario& s = GetParam();
  CaptureAgc agc;
  s.feed(agc);
  EXPECT_NEAR(agc.noise_floor(), s.floor, s.floor * 2e-4);
  EXPECT_NEAR(agc.speech_level(), s.level, s.level * 2e-4 + 1e-9);
  EXPECT_NEAR(agc.current_gain(), s.gain, s.gain * 1e-3);
  EXPECT_EQ(agc.speech_blocks(), s.speech_blocks);
  EXPECT_EQ(agc.converged(), s.converged);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CaptureAgcScenario,
    testing::Values(
        // The floor falls with floorDown and the block is no speech.
        Scenario{"one_silent_block", [](CaptureAgc& a) { run(a, silence()); }, 0.00526074237687508, 0, 1, 0, false},
        Scenario{"long_silence_stops_at_the_least_floor", [](CaptureAgc& a) { run(a, silence(), 200); }, 1e-6, 0, 1, 0,
                 false},
        // The floor creeps up to the tone until the gate closes (after 57 blocks); minGain holds 1.
        Scenario{"steady_tone", [](CaptureAgc& a) { run(a, tone(0.1), 100); }, 0.05154544472766269,
                 0.04344745613004612, 1, 14, true},
        // Quiet speech over a -50 dBFS noise floor: the gain is held near noiseCeiling / floor.
        Scenario{"noise_floor_caps_the_gain",
                 [](CaptureAgc& a) {
                   Block noise = tone(std::pow(10.0, -50 / 20.0), 300);
                   run(a, noise, 150);
                   for (int c = 0; c < 400; ++c) {
                     run(a, tone(0.02));
                     run(a, noise, 4);
                   }
                 },
                 0.003520574731443975, 0.01963368722222533, 3.468045132409126, 14, true}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(CaptureAgc, SilenceStaysSilent) {
  CaptureAgc agc;
  Block b = silence();
  agc.process(b);
  for (float x : b) EXPECT_EQ(x, 0.0f);
}

TEST(CaptureAgc, HoldsTheGainThroughWarmUpThenRisesAtMost24DbPerSecond) {
  // Speech blocks between silent ones keep the floor low, so the desired gain is far above 1.
  CaptureAgc agc;
  std::vector<float> gains;
  for (int i = 0; i < 20; ++i) {
    run(agc, tone(0.05));
    gains.push_back(agc.current_gain());
    run(agc, silence());
  }
  for (int i = 0; i < 13; ++i) EXPECT_EQ(gains[i], 1.0f) << "speech block " << i + 1;
  const double expected[] = {1.0568175092136585, 1.1168632477805611, 1.1803206356517297, 1.247383514242943};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(gains[13 + i], expected[i], 1e-5) << "speech block " << 14 + i;
  EXPECT_LE(agc.current_gain(), std::pow(10.0, 12 / 20.0));
}

TEST(CaptureAgc, PeakProtectionLowersTheGainAndSpeechRaisesItBackSlowly) {
  CaptureAgc agc;
  run(agc, tone(0.3), 20);  // loud speech: converged at gain 1
  ASSERT_EQ(agc.current_gain(), 1.0f);
  ASSERT_TRUE(agc.converged());

  Block b = tone(0.3);
  const float quiet_in = b[12];
  b[100] = 1.2f;
  agc.process(b);
  EXPECT_NEAR(agc.current_gain(), 0.98 / 1.2, 1e-6);
  EXPECT_NEAR(b[100], 0.9768524783499017, 1e-5);  // 0.98 through the knee
  EXPECT_NEAR(b[12], quiet_in * (0.98 / 1.2), 1e-6);  // linear below the knee
  for (float x : b) EXPECT_LE(std::fabs(x), 0.98f);

  run(agc, tone(0.3));
  EXPECT_NEAR(agc.current_gain(), 0.8280276316849549, 1e-5);  // one 6 dB/s step after convergence
}

TEST(CaptureAgc, NonFiniteSamplesCountAsSilenceAndTheGainKeepsAdapting) {
  // The same speech twice, once with a NaN and two infinities in one block and once with zeros
  // there: both end in the same state, and the bad samples leave as zeros.
  CaptureAgc spoiled, clean;
  for (int i = 0; i < 40; ++i) {
    Block bad = tone(0.05), zeroed = tone(0.05);
    if (i == 3) {
      bad[10] = std::numeric_limits<float>::quiet_NaN();
      bad[11] = std::numeric_limits<float>::infinity();
      bad[12] = -std::numeric_limits<float>::infinity();
      zeroed[10] = zeroed[11] = zeroed[12] = 0.0f;
    }
    spoiled.process(bad);
    clean.process(zeroed);
    EXPECT_EQ(bad, zeroed) << "block " << i;
    run(spoiled, silence());
    run(clean, silence());
  }
  EXPECT_TRUE(std::isfinite(spoiled.noise_floor()));
  EXPECT_GT(spoiled.current_gain(), 1.5f);  // it kept rising after the bad block
  EXPECT_EQ(spoiled.current_gain(), clean.current_gain());
}

TEST(CaptureAgc, LimiterReshapesOnlyAboveTheKneeAndIsSymmetric) {
  CaptureAgc agc;
  Block b(960, 0.0f);
  b[0] = 0.98f;  // the peak exactly at the ceiling leaves the gain at 1
  b[1] = -0.96f;
  b[2] = 0.5f;
  b[3] = 0.95f;
  agc.process(b);
  EXPECT_EQ(agc.current_gain(), 1.0f);
  EXPECT_NEAR(b[0], 0.95 + 0.05 * std::tanh(0.6), 1e-6);
  EXPECT_NEAR(b[1], -(0.95 + 0.05 * std::tanh(0.2)), 1e-6);
  EXPECT_EQ(b[2], 0.5f);
  EXPECT_EQ(b[3], 0.95f);
}

}  // namespace
