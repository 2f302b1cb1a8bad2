/*
 * Carries out updater operations asked for by name with JSON arguments. The call reads the
 * arguments first, on the caller's thread, and turns them into a function; only that function runs
 * on a new thread, against the shared Parts. Progress and the final reply are both posted to the
 * UI thread's queue, progress to the window that called. An unknown operation is answered at once
 * and starts no thread.
 */
#include "linux/qt/updater_service.h"

#include <QCoreApplication>
#include <QThread>

#include "core/commands/arg_reader.h"
#include "core/update/updater.h"
#include "linux/kernel_machine.h"
#include "linux/link_switch_installer.h"
#include "linux/qt/qt_http_client.h"

namespace vemora {

namespace {

constexpr std::string_view k_event_prefix = "update-progress-";

// The page names the event its progress arrives on; only names of this service's own kind.
std::string progress_event(const ArgReader& a) {
  auto name = a.optional_string("onEvent");
  // Naming no event is allowed; the empty result means that no progress is sent.
  if (!name) return {};
  std::string_view rest(*name);
  // The prefix has 16 characters, so a fitting name has 17 to 48: "update-progress-7" passes, the
  // bare prefix does not.
  bool ok = rest.starts_with(k_event_prefix) && rest.size() > k_event_prefix.size() &&
            rest.size() <= k_event_prefix.size() + 32;
  // The min keeps substr from throwing on a name shorter than the prefix; nothing is then left to
  // loop over, and ok is already false.
  for (char c : rest.substr(std::min(rest.size(), k_event_prefix.size())))
    ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  if (!ok) a.fail("onEvent", "expected an event name \"update-progress-\" followed by up to 32 letters or digits");
  return *name;
}

// Runs on the UI thread, after everything posted before it.
void on_ui_thread(std::function<void()> work) {
  // The application object as context picks the thread: the work runs where that object lives.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

struct UpdaterService::Parts {
  QtHttpClient http;
  // The installer and the client above must stay declared before updater, which is constructed
  // with them.
  LinkSwitchInstaller installer{running_installation()};
  Updater updater;
  explicit Parts(UpdaterSettings settings) : updater(std::move(settings), http, installer) {}
};

UpdaterService::UpdaterService(ServiceHost& host) : host_(host) {
  const AppConfig& config = host.config();
  auto it = config.plugins.find("updater");
  Json settings = it == config.plugins.end() ? Json::object() : *it;
  // The machine name falls back to x86_64 when the kernel gives none.
  parts_ = std::make_shared<Parts>(updater_settings(settings, config.version, kernel_machine().value_or("x86_64")));
}

UpdaterService::~UpdaterService() = default;

void UpdaterService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  ArgReader a(std::string(op), args);
  std::function<Reply(Parts&, const UpdateProgress&)> work;
  std::string event;
  if (op == "check") {
    work = [](Parts& p, const UpdateProgress&) {
      auto found = p.updater.check();
      return found ? Reply::json(found.value()) : Reply::error(found.error());
    };
  } else if (op == "download" || op == "install" || op == "download_and_install") {
    std::uint32_t rid = a.u32("rid");
    // An install reports no progress, so an onEvent given with it is not even read.
    if (op != "install") event = progress_event(a);
    // op is only a view of the caller's text, and the thread may still run after this call has
    // returned, so the name is copied.
    std::string operation(op);
    work = [rid, operation](Parts& p, const UpdateProgress& progress) {
      std::optional<std::string> failure = operation == "download" ? p.updater.download(rid, progress)
                                           : operation == "install" ? p.updater.install(rid)
                                                                    : p.updater.download_and_install(rid, progress);
      return failure ? Reply::error(*failure) : Reply::null();
    };
  } else {
    respond(Reply::error("unknown updater operation " + std::string(op)));
    return;
  }
  ServiceHost* host = &host_;
  UpdateProgress progress;
  if (!event.empty())
    progress = [host, caller, event](const Json& payload) {
      on_ui_thread([host, caller, event, payload] { host->send_to(caller, event, payload); });
    };
  // A copy of the shared pointer, so that Parts lives until the thread's function is gone, even if
  // the service goes first.
  auto parts = parts_;
  QThread* thread = QThread::create([parts, work, progress, respond] {
    Reply reply = work(*parts, progress);
    on_ui_thread([respond, reply] { respond(reply); });
  });
  // The thread object deletes itself through the event loop once it has finished; the connection
  // is made before start so the signal cannot be missed.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

}  // namespace vemora
