#include "core/text/utf8.h"

#include "core/commands/reply.h"

namespace vemora {

std::string replace_invalid_utf8(std::string_view text) {
  // The JSON writer already knows UTF-8: it writes U+FFFD for what is not, and we read it back.
  std::string quoted = Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  return Json::parse(quoted).get<std::string>();
}

}  // namespace vemora
