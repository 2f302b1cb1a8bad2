/*
 * Round-trips generated bytes through the Brotli encoder and the host's decompressor, then feeds
 * the decompressor wrong lengths and broken streams, which must yield no result.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "linux/brotli_decompressor.h"

using namespace vemora;

namespace {

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  // Goes in as the buffer's capacity and comes back as the compressed length, to which the buffer
  // is then cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(), plain.data(), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> sample(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Without the shifted term the bytes would repeat every 256, and output displaced by one such
  // block would still compare equal.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 7));
  return bytes;
}

}  // namespace

TEST(BrotliDecompressor, GivesBackExactlyThePlainBytes) {
  BrotliDecompressor brotli;
  for (std::size_t n : {0u, 1u, 12173u, 700000u}) {
    auto plain = sample(n);
    EXPECT_EQ(brotli.decompress(compress(plain), n), plain) << n;
  }
}

TEST(BrotliDecompressor, RefusesAnotherLengthAndDamagedStreams) {
  BrotliDecompressor brotli;
  auto plain = sample(5000);
  auto stream = compress(plain);
  EXPECT_FALSE(brotli.decompress(stream, plain.size() - 1)) << "longer than announced";
  EXPECT_FALSE(brotli.decompress(stream, plain.size() + 1)) << "shorter than announced";
  EXPECT_FALSE(brotli.decompress(std::span(stream).first(stream.size() / 2), plain.size())) << "truncated";
  // Even zero plain bytes compress to a non-empty stream, so empty input is refused although the
  // announced length is 0.
  EXPECT_FALSE(brotli.decompress(std::vector<std::uint8_t>{}, 0)) << "no stream at all";
  std::vector<std::uint8_t> garbage(64, 0xA5);
  EXPECT_FALSE(brotli.decompress(garbage, 64)) << "not brotli";
}
