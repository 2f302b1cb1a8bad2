#pragma once
#include "ports/jpeg_encoder.h"

namespace vemora {

// libjpeg-turbo through its libjpeg API (its simple API cannot write JFIF 1.02). Each call is
// independent, so one encoder may serve any thread.
class LibjpegEncoder : public JpegEncoder {
 public:
  Outcome<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                            std::uint32_t height) override;
};

}  // namespace vemora
