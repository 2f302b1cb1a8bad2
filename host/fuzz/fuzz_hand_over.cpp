// The text a second start hands over through the instance socket: whatever arrives is either
// refused or splits into parts that survive a hand-over of their own unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/startup/single_instance_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view message(reinterpret_cast<const char*>(data), size);
  auto decoded = vemora::decode_hand_over(message);
  if (!decoded) return 0;
  auto again = vemora::decode_hand_over(vemora::encode_hand_over(decoded->cwd, decoded->args));
  if (!again || again->cwd != decoded->cwd || again->args != decoded->args) std::abort();
  return 0;
}
