// The single-instance socket's framing, fed a connection's bytes in pieces (the first byte of
// the input chooses their size): a message is whole at its first NUL and is exactly the bytes up
// to it, or it is refused past the bound; once decided, later bytes change nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/startup/single_instance_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  if (size < 2) return 0;
  const std::size_t piece = data[0] % 13 + 1;
  const std::size_t bound = data[1] % 96 + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);
  HandOverFraming framing(bound);
  for (std::size_t at = 0; at < stream.size(); at += piece) framing.add(stream.substr(at, piece));
  auto nul = stream.find('\0');
  switch (framing.state()) {
    case HandOverFraming::State::Whole:
      if (nul == std::string_view::npos || framing.message() != stream.substr(0, nul + 1) || nul + 1 > bound)
        std::abort();
      // What decodes survives a hand-over of its own.
      if (auto decoded = decode_hand_over(framing.message())) {
        auto again = decode_hand_over(encode_hand_over(decoded->cwd, decoded->args));
        if (!again || again->cwd != decoded->cwd || again->args != decoded->args) std::abort();
      }
      break;
    case HandOverFraming::State::Refused:
      if (nul != std::string_view::npos && nul + 1 <= bound) std::abort();
      break;
    case HandOverFraming::State::Reading:
      if (nul != std::string_view::npos || stream.size() > bound) std::abort();
      break;
  }
  return 0;
}
