// Two versions from a feed and the running program ("A\nB"): an order that is the same read
// either way round, and a text is a version exactly when it compares with itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/update/version_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto nl = input.find('\n');
  std::string_view a = input.substr(0, nl);
  std::string_view b = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  auto ab = compare_versions(a, b);
  auto ba = compare_versions(b, a);
  if (ab.has_value() != ba.has_value()) std::abort();
  if (ab && ((*ab < 0) != (*ba > 0) || (*ab == 0) != (*ba == 0))) std::abort();
  if (ab.has_value() != (is_version(a) && is_version(b))) std::abort();
  auto aa = compare_versions(a, a);
  if (aa.has_value() != is_version(a) || (aa && *aa != 0)) std::abort();
  return 0;
}
