/*
 * Reads a page's update request and starts the matching job, which gets the responder and answers
 * through it. Downloads also carry a progress target, made of the caller's window label and an
 * event name checked here.
 */
#include "core/services/updater_operations.h"

#include <algorithm>

#include "core/services/operation_args.h"

namespace vemora {

namespace {

constexpr std::string_view k_event_prefix = "update-progress-";

// The page names the event its progress arrives on; only names of this service's own kind.
std::string progress_event(const ArgReader& a) {
  // The name is optional; without one the progress target carries an empty event name.
  auto name = a.optional_string("onEvent");
  if (!name) return {};
  std::string_view rest(*name);
  // The prefix has 16 characters, so a full name has 17 to 48: "update-progress-7a" passes, the
  // bare prefix does not.
  bool ok = rest.starts_with(k_event_prefix) && rest.size() > k_event_prefix.size() &&
            rest.size() <= k_event_prefix.size() + 32;
  // The minimum keeps the start within a name shorter than the prefix, for which `substr` would
  // throw out_of_range.
  for (char c : rest.substr(std::min(rest.size(), k_event_prefix.size())))
    ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  if (!ok) a.fail("onEvent", "expected an event name \"update-progress-\" followed by up to 32 letters or digits");
  return *name;
}

}  // namespace

bool UpdaterOperations::call(std::string_view op, const Json& args, const std::string& caller,
                             const Responder& respond) {
  ArgReader a = operation_args("updater", op, args);
  if (op == "check") {
    jobs_.check(respond);
  } else if (op == "download" || op == "download_and_install") {
    std::uint32_t rid = a.u32("rid");
    // Both arguments are read before a job starts, so a refusal is the only reply.
    ProgressTarget progress{caller, progress_event(a)};
    if (op == "download") jobs_.download(rid, std::move(progress), respond);
    else jobs_.download_and_install(rid, std::move(progress), respond);
  } else if (op == "install") {
    jobs_.install(a.u32("rid"), respond);
  } else {
    return false;
  }
  return true;
}

}  // namespace vemora
