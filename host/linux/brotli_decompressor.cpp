#include "linux/brotli_decompressor.h"

#include <brotli/decode.h>

namespace vemora {

std::optional<std::vector<std::uint8_t>> BrotliDecompressor::decompress(std::span<const std::uint8_t> stream,
                                                                        std::size_t plain_size) const {
  // One spare byte: a stream longer than announced then fills it instead of fitting exactly.
  std::vector<std::uint8_t> out(plain_size + 1);
  std::size_t decoded = out.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &decoded, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != plain_size)
    return std::nullopt;
  out.resize(plain_size);
  return out;
}

}  // namespace vemora
