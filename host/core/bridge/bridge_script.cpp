/*
 * Joins the channel library, the embedded bridge script and a call of that script with three
 * quoted arguments into one source text.
 */
#include "core/bridge/bridge_script.h"

#include "base/reply.h"

#include "scripts/bridge_script.js.h"

namespace vemora {

std::string build_bridge_script(std::string_view channel_library, std::string_view key, std::string_view os_name,
                                std::string_view app_origin) {
  // JSON string literals are valid JavaScript string literals.
  auto literal = [](std::string_view s) { return Json(std::string(s)).dump(); };
  std::string script(channel_library);
  // Ends a last line of the library that has no newline, so the script starts afresh.
  script += "\n";
  script += k_bridge_script_script;
  script += "(" + literal(key) + ", " + literal(os_name) + ", " + literal(app_origin) + ");\n";
  return script;
}

}  // namespace vemora
