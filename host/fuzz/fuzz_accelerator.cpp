// Accelerator texts from the page: a parsed combination reads back the same from its canonical text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/accelerator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = vemora::parse_accelerator(text);
  if (parsed.ok()) {
    auto again = vemora::parse_accelerator(vemora::canonical_text(parsed.value()));
    if (!again.ok() || !(again.value() == parsed.value())) std::abort();
  }
  return 0;
}
