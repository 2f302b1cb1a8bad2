/*
 * Routes a page's call to the host service registered under its name. The constructor fills one
 * map from service name to operations object. A call looks the name up, checks the operation
 * against the bridge contract, and only then hands over the arguments, the caller's window label
 * and the responder. An unknown service, an unknown operation and a refused argument are answered
 * here; other answers are left to the service.
 */
#include "core/services/host_service_router.h"

#include "core/commands/arg_reader.h"
#include "core/services/dialog_operations.h"
#include "core/services/event_operations.h"
#include "core/services/path_operations.h"
#include "core/services/process_operations.h"
#include "core/services/profile_operations.h"
#include "core/services/protected_store_operations.h"
#include "core/services/shortcut_operations.h"
#include "core/services/updater_operations.h"
#include "core/services/webview_operations.h"
#include "core/services/window_operations.h"

namespace vemora {

HostServiceRouter::HostServiceRouter(HostServicePorts ports, AppIdentity app) {
  // Copied before `app` is moved into the app service, because the dialog service further down
  // still needs the name as its default title.
  std::string product_name = app.product_name;
  add("window", std::make_unique<WindowOperations>(ports.windows));
  add("webview", std::make_unique<WebviewOperations>(ports.webviews));
  add("event", std::make_unique<EventOperations>(ports.events));
  add("app", std::make_unique<AppOperations>(std::move(app)));
  add("path", std::make_unique<PathOperations>(ports.paths));
  add("process", std::make_unique<ProcessOperations>(ports.process));
  add("dialog", std::make_unique<DialogOperations>(ports.dialogs, product_name));
  // `add` hands back the concrete type, so this pointer needs no cast; the map keeps the
  // ownership.
  shortcuts_ = &add("global-shortcut", std::make_unique<ShortcutOperations>(ports.keys, ports.events));
  add("updater", std::make_unique<UpdaterOperations>(ports.updates));
  add("protected-store", std::make_unique<ProtectedStoreOperations>(ports.protected_store));
  add("profile", std::make_unique<ProfileOperations>(ports.profile));
}

HostServiceRouter::~HostServiceRouter() = default;

bool HostServiceRouter::has_service(std::string_view service) const {
  return services_.find(service) != services_.end();
}

void HostServiceRouter::call(std::string_view service, std::string_view operation, const Json& args,
                             const std::string& window_label, Responder respond) {
  auto it = services_.find(service);
  if (it == services_.end()) {
    respond(Reply::error("plugin " + std::string(service) + " not found"));
    return;
  }
  // Captures by reference, so it may run only while this call is on the stack.
  auto unknown = [&] { respond(Reply::error("unknown " + std::string(service) + " operation " + std::string(operation))); };
  // A service reads only what the contract lists for the operation.
  if (!bridge_contract().operation(service, operation)) return unknown();
  try {
    // False promises that the service has answered nothing, which keeps the error sent here the
    // only reply.
    if (!it->second->call(operation, args, window_label, respond)) unknown();
  } catch (const ArgumentError& e) {
    // Arguments are read before anything is done or answered: the refusal is the only reply.
    respond(Reply::error(e.what()));
  }
}

}  // namespace vemora
