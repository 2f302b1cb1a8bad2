// Strict base64: any text either is refused or is the one canonical encoding of what it decodes to.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> out;
  std::string_view fault;
  bool accepted = vemora::base64_decode_into(text, out, &fault);
  if (accepted && vemora::base64_encode(out) != text) std::abort();
  if (!accepted && fault.empty()) std::abort();
  // The bytes themselves always survive the way out and back.
  auto back = vemora::base64_decode(vemora::base64_encode({data, size}));
  if (!back || *back != std::vector<std::uint8_t>(data, data + size)) std::abort();
  return 0;
}
