/*
 * Ends or restarts the program when a page asks; neither branch sends a reply, and exit uses code
 * 0 when none is given.
 */
#include "core/services/process_operations.h"

#include "core/services/operation_args.h"

namespace vemora {

bool ProcessOperations::call(std::string_view op, const Json& args, const std::string&, const Responder&) {
  ArgReader a = operation_args("process", op, args);
  if (op == "exit") {
    process_.exit(a.optional_i32("code").value_or(0));
  } else if (op == "restart") {
    process_.restart();
  } else {
    return false;
  }
  return true;
}

}  // namespace vemora
