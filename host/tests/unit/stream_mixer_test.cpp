/*
 * Feeds the mixer raw bytes of stereo float samples and compares the mix sample by sample, then
 * checks the pacer that says how many frames are due. A source is heard once its prebuffer has
 * filled, and it has to fill again after running dry. The pacer gets its times from the test, so
 * nothing waits.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/audio/frame_pacer.h"
#include "core/audio/stream_mixer.h"

using namespace vemora;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> stereo(std::size_t frames, float value) {
  // A frame is two 4-byte floats, hence 8 bytes.
  std::vector<std::uint8_t> b(frames * 8);
  for (std::size_t i = 0; i < frames * 2; ++i) std::memcpy(&b[i * 4], &value, 4);
  return b;
}

std::vector<float> mixed(StreamMixer& m, std::size_t frames) {
  std::vector<std::uint8_t> out;
  m.mix(frames, out);
  std::vector<float> f(out.size() / 4);
  std::memcpy(f.data(), out.data(), out.size());
  return f;
}

TEST(StreamMixer, SumsTheSourcesThatHavePrebufferedAndPadsWithSilence) {
  StreamMixer m(4, 100);
  EXPECT_EQ(mixed(m, 2), (std::vector<float>(4, 0.0f)));  // nobody plays: silence
  m.push(1, stereo(4, 0.25f));
  m.push(2, stereo(3, 0.5f));  // below the prebuffer: waits
  EXPECT_EQ(mixed(m, 2), (std::vector<float>(4, 0.25f)));
  m.push(2, stereo(1, 0.5f));
  EXPECT_EQ(mixed(m, 2), (std::vector<float>(4, 0.75f)));
}

TEST(StreamMixer, ASourceThatRunsDryRejoinsAfterANewPrebuffer) {
  StreamMixer m(2, 100);
  m.push(7, stereo(3, 1.0f));
  // Three frames were queued and four asked for, so the last frame is silence. The source then
  // needs two new frames before it is heard again.
  EXPECT_EQ(mixed(m, 4), (std::vector<float>{1, 1, 1, 1, 1, 1, 0, 0}));
  m.push(7, stereo(1, 1.0f));
  EXPECT_EQ(mixed(m, 1), (std::vector<float>{0, 0}));
  m.push(7, stereo(1, 1.0f));
  EXPECT_EQ(mixed(m, 2), (std::vector<float>{1, 1, 1, 1}));
}

TEST(StreamMixer, KeepsSplitSamplesAndDropsTheOldestWhenFarAhead) {
  StreamMixer m(1, 4);
  auto b = stereo(1, 0.5f);
  // Cuts in the middle of the first 4-byte sample; the mixer must keep the 3 bytes until the rest
  // arrives.
  m.push(1, std::span(b).first(3));
  m.push(1, std::span(b).subspan(3));
  EXPECT_EQ(mixed(m, 1), (std::vector<float>{0.5f, 0.5f}));

  std::vector<std::uint8_t> ramp;
  for (int i = 1; i <= 5; ++i) {
    auto f = stereo(1, static_cast<float>(i));
    ramp.insert(ramp.end(), f.begin(), f.end());
  }
  m.push(2, ramp);  // 5 frames > 4: cut back to the newest prebuffer's worth
  EXPECT_EQ(mixed(m, 1), (std::vector<float>{5, 5}));
  m.remove(2);
  // Source 1 is empty but still counted, as running dry does not remove it.
  EXPECT_EQ(m.source_count(), 1u);
}

TEST(FramePacer, CountsFramesOnTheClockAndSkipsALongStall) {
  FramePacer::Clock::time_point t0{};
  FramePacer p(t0, 4800);
  EXPECT_EQ(p.due(t0), 0u);
  EXPECT_EQ(p.due(t0 + 10ms), 480u);
  p.sent(480);
  EXPECT_EQ(p.due(t0 + 25ms), 720u);
  p.sent(720);
  // At 48 frames per ms, 2 s make 96000 frames, less the 1200 sent leaves 94800. That is above the
  // limit of 4800, so the backlog is cut.
  EXPECT_EQ(p.due(t0 + 2s), 4800u);  // not 94800
}

}  // namespace
