/*
 * Joins the core's service router to the Qt adapters and to the host itself. A page's call goes
 * through call() into the router, which works through the ports it was given; two of those ports
 * are this object, which passes events, window requests, exit and restart on to the ServiceHost.
 * Key presses take the other way, from the X11 grabber through a callback into the router's
 * shortcuts. The adapters are built before the router and outlive it, since the router holds ports
 * that refer to them.
 */
#include "app/wiring/qt/wired_host_services.h"

#include <QtGlobal>

#include "core/services/host_service_router.h"
#include "core/services/protected_store_queue.h"
#include "core/services/shortcut_operations.h"
#include "linux/qt/keychain_protected_store.h"
#include "linux/qt/qt_delayed_calls.h"
#include "linux/qt/qt_message_dialogs.h"
#include "linux/qt/qt_standard_paths.h"
#include "linux/qt/qt_update_jobs.h"
#include "linux/qt/qt_webview_control.h"
#include "linux/qt/qt_window_control.h"
#include "linux/qt/web_window.h"
#include "linux/qt/x11_key_grabber.h"

namespace vemora {

// protected_store is built from keyring and later, so it has to stay declared after both;
// initialization follows this order, whatever the order in the constructor's list.
struct WiredHostServices::Adapters {
  QtWindowControl windows;
  QtWebviewControl webviews;
  QtStandardPaths paths;
  QtMessageDialogs dialogs;
  X11KeyGrabber keys;
  QtUpdateJobs updates;
  KeychainProtectedStore keyring;
  QtDelayedCalls later;
  ProtectedStoreQueue protected_store;

  Adapters(ServiceHost& host, PageEvents& pages, X11KeyGrabber::KeyHandler on_key)
      : windows(host),
        webviews(host),
        dialogs(host),
        keys(std::move(on_key)),
        updates(host),
        keyring(host.config().identifier),
        protected_store(keyring, later, host.log(), pages) {}
};

WiredHostServices::WiredHostServices(ServiceHost& host, ProfilePlacement& profile) : host_(host) {
  // Both bases are private, so the conversion to PageEvents is possible only inside this class.
  PageEvents& pages = *this;
  adapters_ = std::make_unique<Adapters>(host, pages, [this](const Accelerator& key, KeyState state) {
    // The grabber exists before the router is made and until after it is gone, so a key can arrive
    // when there is no router; it is then dropped.
    if (router_) router_->shortcuts().on_key(key, state);
  });
  const AppConfig& config = host.config();
  Adapters& a = *adapters_;
  // The two *this entries serve as different ports, one through the PageEvents base and the other
  // through ProcessControl. The router receives references into *adapters_, so that object must
  // not be replaced while the router lives.
  router_ = std::make_unique<HostServiceRouter>(
      HostServicePorts{a.windows, a.webviews, *this, a.paths, *this, a.dialogs, a.keys, a.updates,
                       a.protected_store, profile},
      AppIdentity{config.product_name, config.version, config.identifier, std::string("Qt ") + qVersion()});
}

// The router goes before the adapters; a key that arrives in between finds none.
WiredHostServices::~WiredHostServices() { router_.reset(); }

bool WiredHostServices::has_service(std::string_view service) const { return router_->has_service(service); }

void WiredHostServices::call(std::string_view service, std::string_view operation, const Json& args,
                          const std::string& window_label, Responder respond) {
  router_->call(service, operation, args, window_label, std::move(respond));
}

void WiredHostServices::broadcast(std::string_view event, const Json& payload) { host_.broadcast(event, payload); }

void WiredHostServices::send_to(const std::string& label, std::string_view event, const Json& payload) {
  host_.send_to(label, event, payload);
}

void WiredHostServices::hold_close(const std::string& label, bool hold) {
  // A label without a window is ignored, so a request that arrives after its window has closed
  // does nothing.
  if (WebWindow* w = host_.window(label)) w->hold_close(hold);
}

void WiredHostServices::watch_pointer(const std::string& label, bool watch) {
  // An unknown label is ignored here too.
  if (WebWindow* w = host_.window(label)) w->watch_pointer(watch);
}

void WiredHostServices::exit(int code) { host_.exit(code); }

void WiredHostServices::restart() { host_.restart(); }

}  // namespace vemora
