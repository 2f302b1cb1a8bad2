#include "core/services/event_operations.h"

#include "core/services/operation_args.h"

namespace vemora {

namespace {

constexpr std::string_view k_close_requested = "close-requested";

// An event's name as the page gives it: a text that is not empty.
std::string event_name(const ArgReader& a) {
  std::string event = a.string("event");
  if (event.empty()) a.fail("event", "expected a non-empty event name");
  return event;
}

}  // namespace

bool EventOperations::call(std::string_view op, const Json& args, const std::string& caller,
                           const Responder& respond) {
  ArgReader a = operation_args("event", op, args);
  if (op == "listen") {
    // A page that listens to close requests decides when its window closes.
    if (event_name(a) == k_close_requested) events_.hold_close(caller, true);
    respond(Reply::json(next_id_++));
  } else if (op == "unlisten") {
    if (event_name(a) == k_close_requested) events_.hold_close(caller, false);
    respond(Reply::null());
  } else if (op == "emit" || op == "emit_to") {
    std::string target = op == "emit_to" ? a.string("target") : std::string();
    std::string event = event_name(a);
    Json payload = a.any("payload");
    if (target.empty() || target == "Any") events_.broadcast(event, payload);
    else events_.send_to(target, event, payload);
    respond(Reply::null());
  } else {
    return false;
  }
  return true;
}

}  // namespace vemora
