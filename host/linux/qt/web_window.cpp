/*
 * Implements a program window: a web view showing the app's own pages, with the bridge script and
 * channel set up before the first load. Navigation is held to app addresses, and web links go to
 * the system browser. Closing may be put off while the page holds it, but only for a limited time.
 * Size limits are kept in fields and applied from one place, so they survive switching resizing
 * off and on. Move, resize and scale changes are reported in physical pixels, through callbacks
 * that may be unset.
 */
#include "linux/qt/web_window.h"

#include <QGuiApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QTimer>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "linux/qt/asset_scheme_handler.h"
#include "linux/qt/bridge_channel.h"
#include "linux/qt/pointer_reports.h"
#include "linux/xdg_browser_launcher.h"

namespace vemora {

namespace {

// Scheme and host must both match; the right scheme with another host is not an app address.
bool is_app_url(const QUrl& url) { return url.scheme() == k_app_scheme && url.host() == k_app_host; }
bool is_web_url(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// Our own launcher rather than Qt's, which would hand the browser our descriptors.
void open_in_browser(const QUrl& url) { XdgBrowserLauncher().open(url.toString(QUrl::FullyEncoded).toStdString(), {}); }

// Receives the first navigation of a page the site asked to open, hands it to the system
// browser and goes away.
class ExternalOpenPage : public QWebEnginePage {
 public:
  explicit ExternalOpenPage(QWebEngineProfile* profile) : QWebEnginePage(profile) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (is_web_url(url)) open_in_browser(url);
    // Deleted later and not at once, because this runs inside a call from the page itself.
    deleteLater();
    return false;
  }
};

}  // namespace

QUrl app_url(const std::string& path) {
  QUrl url;
  url.setScheme(k_app_scheme);
  url.setHost(k_app_host);
  // A URL with a host needs a path that starts with a slash, so "index.html" becomes
  // "/index.html".
  url.setPath(QString::fromStdString(path.starts_with("/") ? path : "/" + path));
  return url;
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  if (is_app_url(url)) return true;
  // Frames inside the page may load about: addresses, such as the about:blank an empty iframe
  // begins with.
  if (!is_main_frame && url.scheme() == "about") return true;
  // Only the main frame may send a link to the browser; a web address in an inner frame is just
  // refused.
  if (is_main_frame && is_web_url(url)) open_in_browser(url);
  return false;
}

// The engine wants a page to load into, so it gets one that exists only until its first navigation
// request.
QWebEnginePage* AppPage::createWindow(WebWindowType) { return new ExternalOpenPage(profile()); }

void AppPage::grant_permissions() {
  settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    bool own = is_app_url(origin);
    // Every request is answered, so none stays pending: the microphone is granted to the app's own
    // origin, and all else is denied.
    setFeaturePermission(origin, feature,
                         own && feature == MediaAudioCapture ? PermissionGrantedByUser : PermissionDeniedByUser);
  });
}

WebWindow::WebWindow(const WindowConfig& config, QWebEngineProfile* profile, const QString& bridge_script,
                     BridgeChannel* channel, WindowNotifications notifications)
    : label_(config.label), channel_(channel), notifications_(std::move(notifications)) {
  auto* page = new AppPage(profile, this);
  setPage(page);
  // From here the window owns the channel and deletes it with itself.
  channel->setParent(this);

  setWindowTitle(QString::fromStdString(config.title));
  resize(static_cast<int>(config.width), static_cast<int>(config.height));
  // A limit counts only when both halves are given; a min_width alone sets nothing.
  if (config.min_width && config.min_height)
    min_size_ = QSize(static_cast<int>(*config.min_width), static_cast<int>(*config.min_height));
  if (config.max_width && config.max_height)
    max_size_ = QSize(static_cast<int>(*config.max_width), static_cast<int>(*config.max_height));
  resizable_ = config.resizable;
  // Must follow the resize above: a window that is not resizable is fixed at the size it has at
  // this moment.
  apply_size_limits();
  Qt::WindowFlags flags = Qt::Window;
  if (!config.decorations) flags |= Qt::FramelessWindowHint;
  if (!config.shadow) flags |= Qt::NoDropShadowWindowHint;
  if (config.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (config.skip_taskbar) flags |= Qt::Tool;
  setWindowFlags(flags);
  if (config.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget and the page each paint a background, so both have to be made transparent.
    page->setBackgroundColor(Qt::transparent);
  }
  if (!config.focus) setAttribute(Qt::WA_ShowWithoutActivating);

  auto* web_channel = new QWebChannel(page);
  web_channel->registerObject(QStringLiteral("vemoraBridge"), channel);
  page->setWebChannel(web_channel, QWebEngineScript::MainWorld);

  QWebEngineScript script;
  script.setName(QStringLiteral("vemora-bridge"));
  script.setSourceCode(bridge_script);
  // Injected before the document's own scripts run, and in the same world as the channel, so page
  // code can use the bridge from its first line.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);
  // A new document has not asked to hold closes (yet).
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    close_holders_ = 0;
    close_asked_ = false;
    // Setting the count to 1 and then taking one away brings it to 0 whatever it was, and lets
    // watch_pointer delete the reports in its usual way.
    pointer_watchers_ = 1;
    watch_pointer(false);
  });

  load(app_url(config.url));
  // A window made hidden at start-up waits for the page to show it, and a hidden page's timers
  // wake only once a second: the page would load and answer that slowly. It runs as shown.
  if (!config.visible) page->setVisible(true);
}

void WebWindow::watch_pointer(bool on) {
  // Watchers are counted: after two calls with true and one with false, one is left and reports go
  // on. Surplus calls with false stop at 0, so a later true still counts.
  pointer_watchers_ = on ? pointer_watchers_ + 1 : std::max(pointer_watchers_ - 1, 0);
  if (pointer_watchers_ > 0 && !pointer_reports_) {
    pointer_reports_ = new PointerReports(this, [this](std::int32_t x, std::int32_t y) {
      if (notifications_.pointer_moved) notifications_.pointer_moved(label_, x, y);
    });
  } else if (pointer_watchers_ == 0 && pointer_reports_) {
    delete pointer_reports_;
    pointer_reports_ = nullptr;
  }
}

namespace {

constexpr int k_close_answer_limit_ms = 3000;

}  // namespace

void WebWindow::closeEvent(QCloseEvent* event) {
  // With no holder, or once destroy_window has begun, the close goes through and is announced;
  // otherwise it is refused and the page is asked.
  if (close_holders_ == 0 || closing_for_good_) {
    QWebEngineView::closeEvent(event);
    closed_ = true;
    if (notifications_.closed) notifications_.closed(label_);
    return;
  }
  event->ignore();
  // Further close attempts while the page is being asked send no second event and start no second
  // timer.
  if (close_asked_) return;
  close_asked_ = true;
  channel_->endpoint()->send_event("close-requested", Json::object());
  // A page that hangs cannot keep its window: it is destroyed after 3 seconds. With this as
  // context, the timer does nothing if the window has gone before.
  QTimer::singleShot(k_close_answer_limit_ms, this, [this] { destroy_window(); });
}

void WebWindow::destroy_window() {
  if (closing_for_good_) return;
  // Set before close(), so that closeEvent takes the final path even while the page holds closes;
  // it also makes a second call return at once.
  closing_for_good_ = true;
  close();
  deleteLater();
}

namespace {

// Rounds to the nearest pixel, halves away from zero: 101 at scale 1.5 is 151.5 and gives 152,
// while -3 gives -5.
int physical(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

}  // namespace

void WebWindow::set_min_size(std::optional<QSize> size) {
  // Recorded even while resizing is off, and applied when it is turned on again.
  min_size_ = size.value_or(QSize(0, 0));
  apply_size_limits();
}

void WebWindow::set_max_size(std::optional<QSize> size) {
  max_size_ = size.value_or(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  apply_size_limits();
}

void WebWindow::set_resizable(bool resizable) {
  resizable_ = resizable;
  apply_size_limits();
}

void WebWindow::resize_to(QSize size) {
  if (resizable_) resize(size);
  else setFixedSize(size);
}

void WebWindow::apply_size_limits() {
  if (!resizable_) {
    // Equal limits are what the window manager reads as "not resizable".
    setFixedSize(size());
    return;
  }
  // Setting both also undoes the equal limits that setFixedSize left behind.
  setMinimumSize(min_size_);
  setMaximumSize(max_size_);
}

void WebWindow::moveEvent(QMoveEvent* event) {
  QWebEngineView::moveEvent(event);
  // Checked first, so that a change of scale is reported before the position measured with it.
  check_scale();
  if (!notifications_.moved) return;
  QScreen* primary = QGuiApplication::primaryScreen();
  // The offset from the primary screen is taken before scaling: a frame at x 2020, with that
  // screen starting at 1920 and a scale of 1.5, is reported at 150.
  QPoint p = frameGeometry().topLeft() - (primary ? primary->geometry().topLeft() : QPoint());
  double scale = devicePixelRatioF();
  notifications_.moved(label_, physical(p.x(), scale), physical(p.y(), scale));
}

void WebWindow::resizeEvent(QResizeEvent* event) {
  QWebEngineView::resizeEvent(event);
  check_scale();
  double scale = devicePixelRatioF();
  if (notifications_.resized)
    notifications_.resized(label_, physical(event->size().width(), scale), physical(event->size().height(), scale));
}

void WebWindow::showEvent(QShowEvent* event) {
  QWebEngineView::showEvent(event);
  // The native handle may not exist before the window is shown, and later shows must not connect a
  // second time.
  if (watching_screen_ || !windowHandle()) return;
  watching_screen_ = true;
  // On X11 the scale belongs to the monitor: it changes when the window moves to another one,
  // and when the desktop changes the monitor's own setting (Xft/DPI), with no move or resize.
  connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) { watch_screen(screen); });
  // The signal tells only of later changes, so the screen the window is on now is watched by hand.
  watch_screen(windowHandle()->screen());
}

void WebWindow::watch_screen(QScreen* screen) {
  // Lets go of the former screen, whose changes no longer concern this window.
  disconnect(screen_dpi_);
  // Queued: the window's ratio follows once Qt has finished the change.
  if (screen)
    screen_dpi_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { check_scale(); },
                          Qt::QueuedConnection);
  check_scale();
}

void WebWindow::check_scale() {
  double scale = devicePixelRatioF();
  if (scale == scale_) return;
  // A scale_ of 0 means nothing has been measured yet: the first value is stored without a
  // notification, and later ones are reported with the size in the new physical pixels.
  bool first = scale_ == 0;
  scale_ = scale;
  if (!first && notifications_.scale_changed)
    notifications_.scale_changed(label_, scale, physical(width(), scale), physical(height(), scale));
}

}  // namespace vemora
