// Z85: a text is refused or decodes to words that encode back to the very same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bridge/z85.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = vemora::z85_decode(text)) {
    auto again = vemora::z85_encode(*bytes);
    if (!again || *again != text) std::abort();
  }
  return 0;
}
