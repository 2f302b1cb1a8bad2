// The loopback sign-in endpoint's request line: whatever a local client sends is closed unanswered
// (not UTF-8), refused, or accepted with an access token, and every text taken from it is UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/auth/auth_callback_request.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto check = check_callback_line(line, "000aff1000000102");
  const bool utf8 = is_valid_utf8(line);
  if ((check.verdict == CallbackVerdict::CloseUnanswered) == utf8) std::abort();
  if (check.verdict == CallbackVerdict::Valid &&
      (check.tokens.access.empty() || !is_valid_utf8(check.tokens.access) || !is_valid_utf8(check.tokens.refresh)))
    std::abort();

  // The target is a piece of the line itself; the query's values decode to UTF-8 whatever the line.
  std::string_view target = request_target(line);
  if (!target.empty() && (target.data() < line.data() || target.data() + target.size() > line.data() + line.size()))
    std::abort();
  for (std::string_view key : {"nonce", "access", "refresh", ""})
    if (auto value = query_param(line, key); value && !is_valid_utf8(*value)) std::abort();
  return 0;
}
