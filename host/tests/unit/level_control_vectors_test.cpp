// The reference vectors of level control, shared with the page's worklet suite: the native
// CaptureAgc must give the gains, output levels and final state the reference gives for the
// native host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <vector>

#include "core/dsp/capture_agc.h"

using namespace vemora;
using nlohmann::json;

namespace {

// Samples in one block handed to the controller: 960 at 48000 Hz is 20 ms.
constexpr std::size_t k_block = 960;

// Parsed once, on first use. That is already while the parameterised tests are being registered,
// so the fixture must be readable before any test body runs.
const json& vectors() {
  static const json doc = [] {
    std::ifstream in(VEMORA_FIXTURES_DIR "/level_control_vectors.json");
    return json::parse(in);
  }();
  return doc;
}

// The signal rules of the fixture: tones from the segment's start, noise from a 32-bit LCG,
// every sample rounded to float, then the spikes.
void append(const json& segments, std::vector<float>& out) {
  for (const json& seg : segments) {
    const std::string kind = seg["kind"];
    // A repeat takes its length from its inner segments, so a missing "samples" counts as 0.
    const std::size_t n = seg.value("samples", 0);
    if (kind == "silence") {
      out.insert(out.end(), n, 0.0f);
    } else if (kind == "tone") {
      // A sine's peak is √2 times its RMS: rms 0.1 gives a peak of about 0.1414.
      const double a = seg["rms"].get<double>() * std::numbers::sqrt2;
      const double hz = seg["hz"];
      for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<float>(a * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000)));
    } else if (kind == "noise") {
      // Uniform noise between -A and A has an RMS of A/√3, so rms 0.1 needs A of about 0.1732.
      const double amplitude = seg["rms"].get<double>() * std::sqrt(3.0);
      std::uint32_t state = seg["seed"];
      for (std::size_t i = 0; i < n; ++i) {
        // Unsigned overflow is the generator's modulus, so the state must stay 32 bits wide. It
        // steps before use: the seed itself gives no sample. State 0 maps to -amplitude,
        // 2147483648 to 0.
        state = state * 1664525u + 1013904223u;
        out.push_back(static_cast<float>(amplitude * (state / 2147483648.0 - 1.0)));
      }
    } else if (kind == "repeat") {
      // The inner signal is built once and copied, so tone phase and noise state start over in
      // each round.
      std::vector<float> inner;
      append(seg["segments"], inner);
      for (int t = 0; t < seg["times"].get<int>(); ++t) out.insert(out.end(), inner.begin(), inner.end());
    } else {
      ADD_FAILURE() << "unknown segment kind " << kind;
    }
  }
}

std::vector<float> signal(const json& c) {
  std::vector<float> x;
  append(c["segments"], x);
  // Spike positions count from the start of the whole signal and replace the sample there; at()
  // throws if one lies outside it.
  for (const json& spike : c.value("spikes", json::array())) x.at(spike[0].get<std::size_t>()) = spike[1].get<float>();
  return x;
}

// Single precision against a double reference: relative error grows slowly over many blocks.
void expect_close(double got, double want, const std::string& what) {
  // The small absolute part keeps a wanted value of 0 testable; for 0.5 the tolerance is
  // 0.0001001.
  EXPECT_NEAR(got, want, std::fabs(want) * 2e-4 + 1e-7) << what;
}

class LevelControlVectors : public testing::TestWithParam<std::size_t> {};

TEST_P(LevelControlVectors, NativeHostGivesTheReferenceGainsAndLevels) {
  const json& c = vectors()["cases"][GetParam()];
  const json& want = c["native"];
  const std::vector<float> x = signal(c);
  // The loop below divides by the block size, which would silently drop a partial last block.
  ASSERT_EQ(x.size() % k_block, 0u);

  // One controller takes all blocks in order, because each gain depends on the state left by
  // earlier blocks.
  CaptureAgc agc;
  std::size_t next = 0;
  const json& checkpoints = want["checkpoints"];
  for (std::size_t b = 0; b < x.size() / k_block; ++b) {
    std::vector<float> block(x.begin() + b * k_block, x.begin() + (b + 1) * k_block);
    // The block is rewritten in place, so the sum below measures the output, not the input.
    agc.process(block);
    // Checkpoints must be sorted by block: next moves on only at a match, so one out of order
    // holds back those after it and shows up in the count after the loop.
    if (next < checkpoints.size() && checkpoints[next]["block"] == b) {
      double sum = 0;
      for (float s : block) sum += static_cast<double>(s) * s;
      const std::string at = "block " + std::to_string(b);
      expect_close(agc.current_gain(), checkpoints[next]["gain"], at + " gain");
      expect_close(std::sqrt(sum / k_block), checkpoints[next]["out_rms"], at + " output RMS");
      ++next;
    }
  }
  EXPECT_EQ(next, checkpoints.size()) << "checkpoints past the signal's end";

  const json& final = want["final"];
  expect_close(agc.noise_floor(), final["noise_floor"], "noise floor");
  expect_close(agc.speech_level(), final["speech_level"], "speech level");
  expect_close(agc.current_gain(), final["gain"], "gain");
  EXPECT_EQ(agc.speech_blocks(), final["speech_blocks"].get<std::uint32_t>());
  EXPECT_EQ(agc.converged(), final["converged"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Reference, LevelControlVectors, testing::Range<std::size_t>(0, vectors()["cases"].size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return vectors()["cases"][info.param]["name"].get<std::string>();
                         });

}  // namespace
