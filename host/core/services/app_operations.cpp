/*
 * Answers questions about the program by operation name, from the stored identity or with fixed
 * replies. The result tells whether the name was known: on true `respond` was called once, on
 * false not at all.
 */
#include "core/services/app_operations.h"

namespace vemora {

bool AppOperations::call(std::string_view op, const Json&, const std::string&, const Responder& respond) {
  if (op == "name") respond(Reply::json(identity_.product_name));
  else if (op == "version") respond(Reply::json(identity_.version));
  else if (op == "identifier") respond(Reply::json(identity_.identifier));
  else if (op == "framework_version") respond(Reply::json(identity_.framework_version));
  else if (op == "bundle_type") respond(Reply::json(nullptr));
  else if (op == "supports_multiple_windows") respond(Reply::json(true));
  else if (op == "register_listener" || op == "remove_listener") respond(Reply::null());
  else return false;
  return true;
}

}  // namespace vemora
