/*
 * Answers the one operation `writable` by asking the placement afresh on each call.
 */
#include "core/services/profile_operations.h"

namespace vemora {

bool ProfileOperations::call(std::string_view op, const Json&, const std::string&, const Responder& respond) {
  if (op != "writable") return false;
  respond(Reply::json(placement_.keeps_changes()));
  return true;
}

}  // namespace vemora
