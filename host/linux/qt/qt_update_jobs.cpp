/*
 * Runs every updater step on a fresh thread and brings its outcome back to the UI thread. The
 * public methods wrap one Updater call in a function and pass it to start, which picks the
 * progress route, runs the function against the shared Parts and posts the reply last. Parts is
 * held by shared pointer, so a running step keeps the HTTP client, installer and updater alive by
 * itself.
 */
#include "linux/qt/qt_update_jobs.h"

#include <QCoreApplication>
#include <QThread>

#include "core/update/updater.h"
#include "linux/kernel_machine.h"
#include "linux/link_switch_installer.h"
#include "linux/qt/qt_http_client.h"

namespace vemora {

namespace {

// Runs on the UI thread, after everything posted before it.
void on_ui_thread(std::function<void()> work) {
  // Queued even when the caller is already on the UI thread, so the work runs in a later turn of
  // the event loop and not inside the caller.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Runs on a thread of its own, which goes when the work is done.
void on_own_thread(std::function<void()> work) {
  QThread* thread = QThread::create(std::move(work));
  // Connected before start, so that a very short job cannot finish before its clean-up is in
  // place.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

// No value means success and becomes a null reply; a held string is the error text.
Reply done(const std::optional<std::string>& failure) { return failure ? Reply::error(*failure) : Reply::null(); }

}  // namespace

struct QtUpdateJobs::Parts {
  // The order of the members matters: updater is built with http and installer, so both must be
  // constructed before it and destroyed after it.
  QtHttpClient http;
  LinkSwitchInstaller installer{running_installation()};
  Updater updater;
  explicit Parts(UpdaterSettings settings) : updater(std::move(settings), http, installer) {}
};

QtUpdateJobs::QtUpdateJobs(ServiceHost& host) : host_(host) {
  const AppConfig& config = host.config();
  auto it = config.plugins.find("updater");
  // Without an "updater" entry the settings are an empty object.
  Json settings = it == config.plugins.end() ? Json::object() : *it;
  parts_ = std::make_shared<Parts>(updater_settings(settings, config.version, kernel_machine().value_or("x86_64")));
  // What a killed install left goes at the start, off the UI thread: it may be a large folder.
  on_own_thread([parts = parts_] { parts->installer.clear_leftovers(); });
}

QtUpdateJobs::~QtUpdateJobs() = default;

void QtUpdateJobs::check(Responder respond) {
  start(
      [](Parts& p, const UpdateProgress&) {
        auto found = p.updater.check();
        return found ? Reply::json(found.value()) : Reply::error(found.error());
      },
      {}, std::move(respond));
}

void QtUpdateJobs::download(std::uint32_t rid, ProgressTarget progress, Responder respond) {
  start([rid](Parts& p, const UpdateProgress& events) { return done(p.updater.download(rid, events)); }, progress,
        std::move(respond));
}

void QtUpdateJobs::install(std::uint32_t rid, Responder respond) {
  start([rid](Parts& p, const UpdateProgress&) { return done(p.updater.install(rid)); }, {}, std::move(respond));
}

void QtUpdateJobs::download_and_install(std::uint32_t rid, ProgressTarget progress, Responder respond) {
  start([rid](Parts& p, const UpdateProgress& events) { return done(p.updater.download_and_install(rid, events)); },
        progress, std::move(respond));
}

void QtUpdateJobs::start(Work work, const ProgressTarget& target, Responder respond) {
  // The progress function keeps the host's address and not this, so the host has to outlive the
  // events still queued.
  ServiceHost* host = &host_;
  UpdateProgress progress;
  if (!target.event.empty())
    progress = [host, target](const Json& payload) {
      on_ui_thread([host, target, payload] { host->send_to(target.window_label, target.event, payload); });
    };
  // The thread gets its own reference to Parts, which therefore outlives this object if a step is
  // still running.
  auto parts = parts_;
  on_own_thread([parts, work, progress, respond] {
    Reply reply = work(*parts, progress);
    on_ui_thread([respond, reply] { respond(reply); });
  });
}

}  // namespace vemora
