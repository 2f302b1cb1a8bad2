// The text a second start hands over through the instance socket: whatever arrives is either
// refused or splits into parts that survive a hand-over of their own unchanged, and that fitted
// to a bound stay within it, keeping some of their arguments in order.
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

  const std::size_t bound = size % 97 + 2;
  auto fitted = vemora::fit_hand_over(decoded->cwd, decoded->args, bound);
  if (fitted.message.size() > bound || fitted.left_out > decoded->args.size()) std::abort();
  auto cut = vemora::decode_hand_over(fitted.message);
  if (!cut) std::abort();
  std::size_t at = 0;
  for (const auto& arg : cut->args) {
    while (at < decoded->args.size() && decoded->args[at] != arg) ++at;
    if (at++ == decoded->args.size()) std::abort();
  }
  return 0;
}
