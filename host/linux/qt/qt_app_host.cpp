#include "linux/qt/qt_app_host.h"

#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QWebEngineProfile>

#include "core/startup/single_instance_message.h"
#include "linux/held_file_locks.h"
#include "linux/qt/asset_scheme_handler.h"
#include "linux/qt/bridge_channel.h"
#include "linux/qt/page_download_saver.h"
#include "linux/qt/scene_graph_selection.h"
#include "linux/qt/web_window.h"
#include "linux/termination_signals.h"

namespace vemora {

namespace {

// The arguments that are links of the configured deep-link schemes, as a JSON list.
Json deep_link_urls(const std::vector<std::string>& args, const AppConfig& config) {
  Json urls = Json::array();
  const Json schemes = config.plugins.value("deep-link", Json::object()).value("desktop", Json::object()).value("schemes", Json::array());
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto colon = args[i].find(':');
    if (colon == std::string::npos) continue;
    std::string scheme = args[i].substr(0, colon);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& s : schemes)
      if (s.is_string() && s.get<std::string>() == scheme) urls.push_back(args[i]);
  }
  return urls;
}

std::string working_directory() {
  char buf[4096];
  return getcwd(buf, sizeof(buf)) ? std::string(buf) : std::string();
}

QString channel_library() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QtAppHost::QtAppHost(int& argc, char** argv, LogSink& log, ProcessExit& exit, ProfilePlacer placer,
                     PageBridgeFactory make_bridge)
    : argc_(argc), argv_(argv), log_(log), exit_(exit), place_profile_(std::move(placer)),
      make_bridge_(std::move(make_bridge)), events_(*this, windows_), service_host_(*this, windows_, log),
      placer_(windows_),
      states_([&exit](const std::string& message) { exit.fatal(message); }) {}

QtAppHost::~QtAppHost() = default;

void QtAppHost::register_service(HostService service, SecondInstanceHandler on_second_instance) {
  registered_.push_back(service);
  if (service == HostService::SingleInstance) on_second_instance_ = std::move(on_second_instance);
}

BuildOutcome QtAppHost::build(const GeneratedContext& context, std::string& error) {
  context_ = context;
  if (!context_->acl) {
    error = "the generated context has no allowed-operation set";
    return BuildOutcome::Failed;
  }

  // Before anything of the program starts: a second start must never run beside the first.
  auto hand_over = fit_hand_over(working_directory(), std::vector<std::string>(argv_, argv_ + argc_));
  single_instance_ = std::make_unique<SingleInstance>(context_->config.identifier);
  switch (single_instance_->acquire(hand_over.message)) {
    case SingleInstance::Outcome::HandedOver:
      if (hand_over.left_out > 0)
        log_.line("[single-instance] the running instance was given this start without " +
                  std::to_string(hand_over.left_out) + (hand_over.left_out == 1 ? " argument" : " arguments") +
                  ": a hand-over holds at most " + std::to_string(k_max_hand_over_bytes) + " bytes");
      return BuildOutcome::HandedOverToFirstInstance;
    case SingleInstance::Outcome::Unanswered:
      error = single_instance_->error();
      return BuildOutcome::Failed;
    case SingleInstance::Outcome::First:
      if (!single_instance_->error().empty()) log_.line("[single-instance] " + single_instance_->error());
      break;
  }

  register_app_scheme();
  QCoreApplication::setApplicationName(QString::fromStdString(context_->config.identifier));
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(context_->config.product_name));
  QGuiApplication::setDesktopFileName(QString::fromStdString(context_->config.identifier));
  app_ = std::make_unique<QApplication>(argc_, argv_);
  app_->setApplicationVersion(QString::fromStdString(context_->config.version));
  const auto& icon = context_->default_icon;
  if (icon.width > 0) {
    QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height), QImage::Format_RGBA8888);
    app_->setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
  }
  ui_ = new QObject(app_.get());
  // Before the web engine starts: it follows the scene graph's backend.
  select_scene_graph_backend(log_);

  // A named profile keeps local storage and cookies; the default one is off the record.
  profile_ = new QWebEngineProfile(QStringLiteral("vemora"), app_.get());
  place_profile();
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  profile_->installUrlSchemeHandler(k_app_scheme, new AssetSchemeHandler(context_->assets, profile_));
  new PageDownloadSaver(*profile_, k_app_origin, log_);

  QString library = channel_library();
  if (library.isEmpty()) {
    error = "the web channel's page script is missing from Qt WebChannel";
    return BuildOutcome::Failed;
  }
  bridge_ = make_bridge_(PageBridgeInputs{service_host_, *context_, key_, k_app_origin, invoke_});
  bridge_script_ = QString::fromStdString(bridge_->page_script(library.toStdString()));

  single_instance_->listen([this](const std::string& message) {
    post_to_ui([this, message] {
      // Outside input: nothing of it may throw into the event loop.
      try {
        auto hand_over = decode_hand_over(message);
        if (!hand_over) return;
        if (on_second_instance_) on_second_instance_(hand_over->args, hand_over->cwd);
        // A second start that carries links of our schemes is how the system hands us a deep link.
        auto urls = deep_link_urls(hand_over->args, context_->config);
        if (!urls.empty()) deep_links_.deliver(urls.dump(-1, ' ', false, Json::error_handler_t::replace));
      } catch (const std::exception& e) {
        log_.line(std::string("[single-instance] dropped a second start's message: ") + e.what());
      }
    });
  });
  return BuildOutcome::Built;
}

void QtAppHost::place_profile() {
  auto choice = place_profile_(profile_->persistentStoragePath().toStdString());
  if (choice.place == ProfilePlace::MemoryCopy) {
    profile_->setPersistentStoragePath(QString::fromStdString(choice.folder));
  } else if (choice.place == ProfilePlace::OffTheRecord) {
    delete profile_;
    profile_ = new QWebEngineProfile(app_.get());
  }
}

void QtAppHost::create_startup_windows() {
  for (const auto& config : context_->config.windows) {
    if (!config.create_at_startup || windows_.has(config.label)) continue;
    auto* channel = new BridgeChannel();
    QPointer<BridgeChannel> target(channel);
    auto outbox = std::make_shared<PageOutbox>(PageOutbox::Ports{
        .emit = [target](std::string text) {
          if (target) Q_EMIT target->message(QString::fromStdString(text));
        },
        .queue = [this](std::function<void()> work) { post_to_ui(std::move(work)); },
        .on_call_thread = [ui_thread = QThread::currentThread()] { return QThread::currentThread() == ui_thread; },
    });
    channel->set_outbox(outbox);
    channel->set_endpoint(bridge_->endpoint(config.label, [outbox](std::string text) { outbox->send(std::move(text)); }));
    WindowNotifications notifications;
    notifications.moved = [this](const std::string& label, int x, int y) {
      windows_.send_to(label, "window-moved", {{"x", x}, {"y", y}});
    };
    notifications.resized = [this](const std::string& label, int width, int height) {
      windows_.send_to(label, "window-resized", {{"width", width}, {"height", height}});
    };
    notifications.scale_changed = [this](const std::string& label, double scale, int width, int height) {
      windows_.send_to(label, "window-scale-changed", {{"scaleFactor", scale}, {"size", {{"width", width}, {"height", height}}}});
    };
    notifications.pointer_moved = [this](const std::string& label, int x, int y) {
      windows_.send_to(label, "cursor-moved", {{"x", x}, {"y", y}});
    };
    // Qt ends the loop when the last visible window closes; a window closed before it was ever
    // shown (the page closes it first) would leave the program running with no window at all.
    notifications.closed = [this](const std::string&) {
      for (WebWindow* w : windows_.all())
        if (!w->closed()) return;
      app_->exit(0);
    };
    auto* window = new WebWindow(config, profile_, bridge_script_, channel, notifications);
    windows_.add(config.label, window);
    QObject::connect(window, &QObject::destroyed, ui_, [this, label = config.label] { windows_.remove(label); });
    if (config.visible) window->show();
  }
}

namespace {

// The page holds a close for at most 2500 ms and a window waits 3000 ms for its page; past
// this, a signalled end does not wait for the windows any longer.
constexpr int k_signalled_end_limit_ms = 4000;

}  // namespace

int QtAppHost::run_event_loop(std::function<void()> on_ready) {
  if (int signal_pipe = watch_termination_signals(); signal_pipe >= 0) {
    auto* notifier = new QSocketNotifier(signal_pipe, QSocketNotifier::Read, ui_);
    QObject::connect(notifier, &QSocketNotifier::activated, ui_, [this, signal_pipe] {
      char bytes[16];
      while (read(signal_pipe, bytes, sizeof bytes) > 0) {
      }
      end_as_on_close();
    });
  }
  QTimer::singleShot(0, ui_, std::move(on_ready));
  int code = app_->exec();
  end_within_limit(code);
  release_web_engine();
  return code;
}

namespace {

// How long the end waits for the web engine to write out local storage: at least the first, at
// most the second.
constexpr int k_storage_drain_least_ms = 1000;
constexpr int k_storage_drain_most_ms = 10000;
// The web engine's teardown can wait on its own helpers without limit (a page's renderer, the
// compositor), and a user whose window has closed expects the program gone: past the storage's
// wait and a margin for the teardown, it ends without the web engine.
constexpr int k_end_limit_ms = k_storage_drain_most_ms + 5000;

}  // namespace

void QtAppHost::end_within_limit(int code) {
  try {
    std::thread([this, code] {
      std::this_thread::sleep_for(std::chrono::milliseconds(k_end_limit_ms));
      log_.line("[app] the web engine had not let go " + std::to_string(k_end_limit_ms / 1000) +
                " s after the end: ending without it");
      exit_.exit(code);
    }).detach();
  } catch (const std::system_error&) {
    // Without the thread the end is as long as the web engine's teardown.
  }
}

void QtAppHost::release_web_engine() {
  // Pages before their profile, the profile before the application, and the loop run a little
  // longer: the web engine writes out what the pages stored last (local storage) on its own
  // tasks; ended at once, it drops them, and the settings of the last seconds are lost. Its
  // database lets go of its lock file once that is done, which a busy machine takes seconds for.
  for (WebWindow* w : windows_.all()) delete w;
  windows_.clear();
  if (!profile_) return;
  const std::string storage_lock =
      (profile_->persistentStoragePath() + QStringLiteral("/Local Storage/leveldb/LOCK")).toStdString();
  delete profile_;
  profile_ = nullptr;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < k_storage_drain_most_ms &&
         (waited.elapsed() < k_storage_drain_least_ms || holds_file_lock(getpid(), storage_lock))) {
    QEventLoop drain;
    QTimer::singleShot(100, &drain, &QEventLoop::quit);
    drain.exec();
  }
}

void QtAppHost::end_as_on_close() {
  // A second signal (Ctrl-C, then a wrapper's SIGTERM) changes nothing: the end is bounded anyway.
  if (ending_) return;
  ending_ = true;
  log_.line("[app] asked to end: closing the windows");
  QTimer::singleShot(k_signalled_end_limit_ms, ui_, [this] { app_->exit(0); });
  // Each window's close goes the way a click on its close button does: a page that holds closes
  // releases what it must first and then destroys its window. The loop ends when no held window
  // is left (a hidden window's close would not end it by itself).
  auto held = std::make_shared<int>(0);
  for (WebWindow* w : windows_.all()) {
    if (w->close()) continue;
    ++*held;
    QObject::connect(w, &QObject::destroyed, ui_, [this, held] {
      if (--*held == 0) app_->exit(0);
    });
  }
  if (*held == 0) app_->exit(0);
}

void QtAppHost::post_to_ui(std::function<void()> work) {
  if (!ui_) return;  // no event loop yet: nothing to deliver to
  QMetaObject::invokeMethod(ui_, std::move(work), Qt::QueuedConnection);
}

void QtAppHost::exit(int code) { app_->exit(code); }

void QtAppHost::run_on_ui_and_wait(const std::function<void()>& work) {
  if (!ui_) return;
  QMetaObject::invokeMethod(ui_, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

}  // namespace vemora
