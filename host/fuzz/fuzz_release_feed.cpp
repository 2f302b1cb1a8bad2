// An update feed as the storage host answers it: a record or a failure text, never a crash; a
// record names a package and a signature.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/update/release_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  auto record = parse_release_feed(std::string_view(reinterpret_cast<const char*>(data), size), "linux-x86_64");
  if (record && (record.value().url.empty() || record.value().signature.empty() || record.value().version.empty())) std::abort();
  return 0;
}
