// The log an elevated script leaves: any bytes read as UTF-8 text, and a UTF-8 log without the
// UTF-16 mark reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/elevation/elevated_scripts.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string text = log_bytes_text(std::vector<std::uint8_t>(data, data + size));
  if (!is_valid_utf8(text)) std::abort();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool marked = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
  if (!marked && is_valid_utf8(bytes) && text != bytes) std::abort();
  return 0;
}
