/*
 * Dispatches service calls by name. The constructor fills a table of service objects, and `call`
 * finds the one named and passes on the operation, its arguments, the window label and the
 * responder. An unknown name and an `ArgumentError` are answered here; other replies are left to
 * the service.
 */
#include "linux/qt/qt_host_services.h"

#include "core/commands/arg_reader.h"
#include "linux/qt/app_services.h"
#include "linux/qt/global_shortcut_service.h"
#include "linux/qt/protected_store_service.h"
#include "linux/qt/updater_service.h"
#include "linux/qt/window_service.h"

namespace vemora {

QtHostServices::QtHostServices(ServiceHost& host) {
  add("window", std::make_unique<WindowService>(host));
  add("webview", std::make_unique<WebviewService>(host));
  add("event", std::make_unique<EventService>(host));
  add("app", std::make_unique<AppService>(host));
  add("path", std::make_unique<PathService>());
  add("process", std::make_unique<ProcessService>(host));
  add("dialog", std::make_unique<DialogService>(host));
  add("global-shortcut", std::make_unique<GlobalShortcutService>(host));
  add("updater", std::make_unique<UpdaterService>(host));
  // Reads the configuration during construction, so the host must already have been built.
  add("protected-store", std::make_unique<ProtectedStoreService>(host.config().identifier));
}

QtHostServices::~QtHostServices() = default;

void QtHostServices::add(std::string name, std::unique_ptr<ServiceOperations> operations) {
  // Adding a name a second time replaces and destroys the earlier service.
  services_[std::move(name)] = std::move(operations);
}

bool QtHostServices::has_service(std::string_view service) const { return services_.find(service) != services_.end(); }

void QtHostServices::call(std::string_view service, std::string_view operation, const Json& args,
                          const std::string& window_label, Responder respond) {
  auto it = services_.find(service);
  if (it == services_.end()) {
    respond(Reply::error("plugin " + std::string(service) + " not found"));
    return;
  }
  try {
    // `respond` is copied or referenced here, not moved, so the catch below can still answer with
    // it. Exceptions other than `ArgumentError` go on to the caller.
    it->second->call(operation, args, window_label, respond);
  } catch (const ArgumentError& e) {
    // Arguments are read before anything is done or answered: the refusal is the only reply.
    respond(Reply::error(e.what()));
  }
}

}  // namespace vemora
