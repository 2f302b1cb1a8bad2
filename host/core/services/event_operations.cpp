#include "core/services/event_operations.h"

#include "core/services/operation_args.h"

namespace vemora {

namespace {

constexpr std::string_view k_close_requested = "close-requested";
constexpr std::string_view k_cursor_moved = "cursor-moved";

// Listening to some events asks the host for work it does only while someone listens.
void follow_listener(PageEvents& events, const std::string& caller, const std::string& event, bool listening) {
  if (event == k_close_requested) events.hold_close(caller, listening);
  // The pointer is watched only for a page that follows it.
  else if (event == k_cursor_moved) events.watch_pointer(caller, listening);
}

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
    follow_listener(events_, caller, event_name(a), true);
    respond(Reply::json(next_id_++));
  } else if (op == "unlisten") {
    follow_listener(events_, caller, event_name(a), false);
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
