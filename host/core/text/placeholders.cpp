/*
 * Copies a text in one pass and puts values in place of its placeholders. Inserted values are not
 * scanned again, so braces in them stay as they are.
 */
#include "core/text/placeholders.h"

#include <vector>

namespace vemora {

std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::vector<std::string_view> args(values);
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      auto close = text.find('}', i);
      if (close != std::string_view::npos) {
        auto inner = text.substr(i + 1, close - i - 1);
        std::size_t index = next;
        bool ok = inner.empty();
        // Two digits at most, so stoul cannot overflow. A numbered placeholder does not move next:
        // "{} {1} {}" with a and b gives "a b b". Without a matching value the braces are copied
        // as text.
        if (!ok && inner.size() <= 2 && inner.find_first_not_of("0123456789") == std::string_view::npos) {
          index = std::stoul(std::string(inner));
          ok = true;
        }
        if (ok && index < args.size()) {
          out += args[index];
          if (inner.empty()) ++next;
          i = close;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace vemora
