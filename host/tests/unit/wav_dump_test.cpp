/*
 * Checks the dumping of audio to WAV files at three levels: the header and sample conversion, the
 * microphone dump, and the start, write and stop commands that address streams by id. The tests
 * run against files kept in memory, so they can compare exact bytes and make an operation fail by
 * naming it in fail_ops. The command tests share a fixture whose state carries the open streams
 * from one call to the next, so a start has to come before the write and stop of its id.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/wav/mic_wav_dump.h"
#include "core/wav/wav_dump_commands.h"
#include "core/wav/wav_format.h"
#include "tests/fakes/fake_wav_files.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

// Reads a little-endian 32-bit value; at + 3 must lie inside the vector. The top byte is widened
// to unsigned before its shift, because a byte of 0x80 or more shifted by 24 as an int would reach
// the sign bit.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// The cast back to 16 bits restores the sign: bytes 01 80 give 0x8001, which is -32767.
std::int16_t i16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(WavFormat, HeaderIsMono16BitWithUnknownSizes) {
  auto h = wav_header(48000);
  std::vector<std::uint8_t> b(h.begin(), h.end());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  // Two 16-bit fields are read as one word here, the first of them in the low half.
  EXPECT_EQ(u32_at(b, 20), 1u | 1u << 16);  // PCM, mono
  EXPECT_EQ(u32_at(b, 24), 48000u);
  // The byte rate is 48000 samples of 2 bytes each.
  EXPECT_EQ(u32_at(b, 28), 96000u);
  // The low half is the 2 bytes of one sample frame, the high half the 16 bits of a sample.
  EXPECT_EQ(u32_at(b, 32), 2u | 16u << 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 0xFFFFFFFFu);
  // Twice 0x80000001 is 0x100000002, of which 32 bits keep 2.
  auto wrapped = wav_header(0x80000001u);
  EXPECT_EQ(u32_at(std::vector<std::uint8_t>(wrapped.begin(), wrapped.end()), 28), 2u);  // 32-bit byte rate wraps
}

TEST(WavFormat, SamplesAreClampedScaledAndTruncated) {
  // The scale is 32767 on both sides, so -1.0 and anything below it stop at -32767, not -32768.
  // 0.49999 * 32767 is about 16383.17; the negative case must give -16383, where rounding down
  // would give -16384. NaN becomes silence.
  struct Case {
    float in;
    std::int16_t out;
  } cases[] = {{1.5f, 32767}, {1.0f, 32767}, {-1.0f, -32767}, {-3.0f, -32767},
               {0.49999f, 16383}, {-0.49999f, -16383}, {0.0f, 0}, {std::nanf(""), 0}};
  for (auto c : cases) EXPECT_EQ(pcm16_from_float(c.in), c.out) << c.in;
}

TEST(WavFormat, PatchCapsTheSizesAndReturnsToTheEnd) {
  FakeWavFiles files;
  auto f = std::move(files.create_new("/d/x.wav").value());
  auto h = wav_header(16000);
  f->write(h);
  // The RIFF size is the data size plus 36, the 44 header bytes less the first 8. Data sizes are
  // capped at 0xFFFFFFFF - 36 = 0xFFFFFFDB, which is 4294967259, so that the sum still fits 32
  // bits; the third case sits exactly on that limit.
  struct Case {
    std::uint64_t count;
    std::uint32_t riff, data;
  } cases[] = {{0, 36, 0}, {1920, 1956, 1920}, {4294967259ull, 0xFFFFFFFFu, 0xFFFFFFDBu},
               {5000000000ull, 0xFFFFFFFFu, 0xFFFFFFDBu}};
  for (auto c : cases) {
    // The result is an error when there is one, so false means the patch worked.
    ASSERT_FALSE(patch_wav_sizes(*f, c.count));
    const auto& b = files.at("/d/x.wav").bytes;
    EXPECT_EQ(u32_at(b, 4), c.riff) << c.count;
    EXPECT_EQ(u32_at(b, 40), c.data) << c.count;
  }
  // This byte has to land at offset 44. Had the patch left the position at a size field, the byte
  // would overwrite the header and the file would stay 44 bytes long.
  std::uint8_t tail[] = {7};
  f->write(tail);
  EXPECT_EQ(files.at("/d/x.wav").bytes.size(), 45u);
}

TEST(MicWavDump, OneChunkGivesAHeaderThatMatchesItsData) {
  FakeWavFiles files;
  RecordingLog log;
  auto dump = MicWavDump::create(files, log, "/home/u/Downloads", "original", 48000, 1700000000);
  ASSERT_TRUE(dump);
  // 960 samples of 2 bytes make 1920 bytes of data, and 0.25 * 32767 = 8191.75 is cut to 8191.
  std::vector<float> chunk(960, 0.25f);
  chunk[0] = 1.5f;
  chunk[1] = -1.0f;
  ASSERT_FALSE(dump->write(chunk));
  // The dump is still open at this point, so the sizes have to be right after each write and not
  // just once the dump ends.
  const auto& b = files.at("/home/u/Downloads/vemora-cap-1700000000-original.wav").bytes;
  ASSERT_EQ(b.size(), 44u + 1920u);
  EXPECT_EQ(u32_at(b, 4), 1956u);
  EXPECT_EQ(u32_at(b, 40), 1920u);
  EXPECT_EQ(i16_at(b, 44), 32767);
  EXPECT_EQ(i16_at(b, 46), -32767);
  EXPECT_EQ(i16_at(b, 48), 8191);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[MicDSP] dumping original WAV \u2192 "
                                                  "/home/u/Downloads/vemora-cap-1700000000-original.wav"});
}

TEST(MicWavDump, AFileThatCannotBeMadeIsLoggedAndSkipped) {
  FakeWavFiles files;
  RecordingLog log;
  files.put("/d/vemora-cap-5-processed.wav");  // same second as a previous attempt: never replaced
  EXPECT_FALSE(MicWavDump::create(files, log, "/d", "processed", 48000, 5));
  // Creating the file still works and only the header write fails, so no dump comes back although
  // a file now exists.
  files.fail_ops = {"write"};
  EXPECT_FALSE(MicWavDump::create(files, log, "/d", "original", 48000, 5));
  EXPECT_TRUE(files.exists("/d/vemora-cap-5-original.wav"));  // left on disk, closed
  EXPECT_FALSE(files.at("/d/vemora-cap-5-original.wav").open);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[MicDSP] processed WAV dump failed: File exists",
                                                   "[MicDSP] original WAV dump failed: No space left on device"}));
}

// The wav_dump commands against files in memory and a Downloads folder at /dl.
struct WavCommands : testing::Test {
  FakeWavFiles files;  // outlives the streams that write to it
  WavDumpState state;
  FakeDownloadsFolder downloads{"/dl"};

  Reply start(const std::string& id, const std::string& name, std::uint32_t rate = 16000) {
    return wav_dump_start(state, downloads, files, id, name, rate);
  }
  // The id is optional because it stands for the stream-id header, which a call may lack.
  Reply write(std::optional<std::string> id, Bytes body) { return wav_dump_write(state, body, id); }
};

TEST_F(WavCommands, StartWriteStopMakeAFileWithTheRightSizes) {
  Reply started = start("s1", "talk.wav");
  ASSERT_TRUE(started.ok);
  EXPECT_EQ(started.body.text(), "/dl/talk.wav");
  EXPECT_TRUE(write("s1", {1, 0, 2, 0}).ok);
  EXPECT_TRUE(write("s1", {3, 0, 4}).ok);  // odd lengths are appended and counted as sent
  EXPECT_EQ(wav_dump_stop(state, "s1").error_message(), "");
  const auto& f = files.at("/dl/talk.wav");
  EXPECT_FALSE(f.open);
  // 4 + 3 = 7 data bytes follow the 44-byte header: 51 in the file, and 7 + 36 = 43 as the RIFF
  // size.
  ASSERT_EQ(f.bytes.size(), 51u);
  EXPECT_EQ(u32_at(f.bytes, 4), 43u);
  EXPECT_EQ(u32_at(f.bytes, 40), 7u);
  EXPECT_EQ(u32_at(f.bytes, 24), 16000u);
  // A stop forgets the stream, so a second stop of the same id is an error.
  EXPECT_EQ(wav_dump_stop(state, "s1").error_message(), "no active wav dump: s1");
}

TEST_F(WavCommands, RefusesNamesThatLeaveOrHideInTheFolder) {
  // Separators, a drive colon, the two dot names and control characters are refused. The name with
  // a zero byte needs its length of 7 given, as a C string would end at the zero. The last name
  // holds U+0085, a control character that takes two bytes in UTF-8.
  for (const std::string& name : std::vector<std::string>{"a/b.wav", "a\\b.wav", "c:x.wav", ".", "..", std::string("a\0b.wav", 7), "a\nb.wav",
                           "tab\t.wav", "del\x7f.wav", "c1\xc2\x85.wav"}) {
    EXPECT_EQ(start("s", name).error_message(), "invalid wav dump file name: " + name);
  }
  // A refused name must not leave a file behind.
  EXPECT_TRUE(files.paths().empty());
  // Leading dots are fine in a longer name, and so are non-ASCII letters. The last letter of the
  // second name contains the bytes 0x95 and 0x9C, which a check for control characters made byte
  // by byte would wrongly refuse.
  EXPECT_TRUE(start("s", "..wav").ok);
  EXPECT_TRUE(start("t", "caf\xc3\xa9 \xed\x95\x9c.wav").ok);
}

TEST_F(WavCommands, StartErrors) {
  files.put("/dl/taken.wav");
  EXPECT_EQ(start("s", "taken.wav").error_message(), "create /dl/taken.wav: File exists");

  ASSERT_TRUE(start("s", "first.wav").ok);
  // A second start under a live id fails without leaving a new file and without replacing the
  // running stream.
  EXPECT_EQ(start("s", "second.wav").error_message(), "wav dump already active: s");
  EXPECT_FALSE(files.exists("/dl/second.wav"));
  EXPECT_TRUE(write("s", {1, 2}).ok);  // the running stream is untouched

  // A start whose header cannot be written closes its file and registers no stream, which is why
  // the write to h finds none.
  files.fail_ops = {"write"};
  EXPECT_EQ(start("h", "header.wav").error_message(), "write header: No space left on device");
  EXPECT_FALSE(files.at("/dl/header.wav").open);
  EXPECT_EQ(write("h", {1, 2}).error_message(), "no active wav dump: h");

  // Writes are still set to fail, but the folder lookup comes first and its error is the one
  // reported.
  FakeDownloadsFolder none{std::nullopt};
  EXPECT_EQ(wav_dump_start(state, none, files, "n", "x.wav", 8000).error_message(), "download dir: no Downloads folder");
}

TEST_F(WavCommands, WriteChecksBodyAndHeader) {
  ASSERT_TRUE(start("s", "a.wav").ok);
  EXPECT_EQ(wav_dump_write(state, Json::object(), std::string("s")).error_message(), "wav_dump_write expects a raw body");
  EXPECT_EQ(write(std::nullopt, {1}).error_message(), "missing stream-id header");
  // A header value with a control character or a non-ASCII byte counts as missing. Tab, space and
  // the printable characters up to the tilde are accepted, as the last stream id shows.
  EXPECT_EQ(write(std::string("s\x01"), {1}).error_message(), "missing stream-id header");
  EXPECT_EQ(write(std::string("s\xc3\xa9"), {1}).error_message(), "missing stream-id header");
  EXPECT_EQ(write("x", {1}).error_message(), "no active wav dump: x");
  ASSERT_TRUE(start("with\ttab ~", "b.wav").ok);
  EXPECT_TRUE(write("with\ttab ~", {1, 2}).ok);
}

TEST_F(WavCommands, FailedWritesKeepTheStreamAndFailedStopsForgetIt) {
  ASSERT_TRUE(start("w", "w.wav").ok);
  files.fail_ops = {"write"};
  EXPECT_EQ(write("w", {1, 2}).error_message(), "write chunk: No space left on device");
  files.fail_ops.clear();
  EXPECT_TRUE(write("w", {3, 4}).ok);
  // The failed chunk is not counted: the size is 2 from the second chunk, not 4.
  EXPECT_EQ(u32_at(files.at("/dl/w.wav").bytes, 40), 2u);

  ASSERT_TRUE(start("p", "p.wav").ok);
  // The chunk itself is written and the header patch after it fails. The stream stays registered
  // until stop, which meets the same error in its own patch but still closes the file and forgets
  // the id.
  files.fail_ops = {"seek"};
  EXPECT_EQ(write("p", {1, 2}).error_message(), "patch header: Illegal seek");
  EXPECT_EQ(wav_dump_stop(state, "p").error_message(), "final patch: Illegal seek");
  EXPECT_FALSE(files.at("/dl/p.wav").open);
  EXPECT_EQ(wav_dump_stop(state, "p").error_message(), "no active wav dump: p");

  // Assigning the list also lets seeks work again, so stop gets past its final patch and fails at
  // the sync.
  files.fail_ops = {"sync"};
  ASSERT_TRUE(start("y", "y.wav").ok);
  EXPECT_EQ(wav_dump_stop(state, "y").error_message(), "sync: Input/output error");
  EXPECT_FALSE(files.at("/dl/y.wav").open);
}

TEST_F(WavCommands, ABrokenLockFailsEveryCommand) {
  ASSERT_TRUE(start("s", "a.wav").ok);
  // The lock is tried before the id is looked up, so a new id and an active one get the same
  // error.
  state.lock.poison();
  EXPECT_EQ(start("t", "b.wav").error_message(), "poisoned lock: another task failed inside");
  EXPECT_EQ(write("s", {1}).error_message(), "poisoned lock: another task failed inside");
  EXPECT_EQ(wav_dump_stop(state, "s").error_message(), "poisoned lock: another task failed inside");
}

}  // namespace
