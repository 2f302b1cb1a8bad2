#pragma once
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "base/app_config_records.h"

namespace vemora {

class BridgeChannel;
class PointerReports;

// A page that stays on the program's own origin: other http(s) addresses open in the system
// browser, everything else is refused.
class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

  // The program's own page gets the microphone and media autoplay without a prompt. Qt has no
  // prompt of its own, so every other request is refused at once instead of left pending.
  void grant_permissions();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

// Notifications of a window's own changes, for the page's window events: outer position and
// size in physical pixels, the position relative to the primary monitor like every other
// window position the page sees.
struct WindowNotifications {
  std::function<void(const std::string& label, int x, int y)> moved;
  std::function<void(const std::string& label, int width, int height)> resized;
  std::function<void(const std::string& label, double scale, int width, int height)> scale_changed;
  // The pointer's screen position, while the page watches it.
  std::function<void(const std::string& label, int x, int y)> pointer_moved;
  // The window's close went through: it does not come back.
  std::function<void(const std::string& label)> closed;
};

// One top-level web-view window of the configuration.
class WebWindow : public QWebEngineView {
  Q_OBJECT
 public:
  WebWindow(const WindowConfig& config, QWebEngineProfile* profile, const QString& bridge_script,
            BridgeChannel* channel, WindowNotifications notifications);

  const std::string& label() const { return label_; }
  BridgeChannel* channel() const { return channel_; }

  // Size limits as the page set them (none: no limit). While the window is not resizable it
  // keeps its size, and the limits come back when it is resizable again.
  void set_min_size(std::optional<QSize> size);
  void set_max_size(std::optional<QSize> size);
  void set_resizable(bool resizable);
  bool resizable() const { return resizable_; }
  void resize_to(QSize size);

  // While the page listens to "close-requested", a close asks the page, which destroys the
  // window when it is ready; a page that does not answer within 3 s, or a reload, ends the hold.
  void hold_close(bool on) { close_holders_ = on ? close_holders_ + 1 : std::max(close_holders_ - 1, 0); }
  // While the page listens to "cursor-moved", every move of the pointer is reported; a reload ends
  // the watch.
  void watch_pointer(bool on);
  // Closes for good, whatever the page holds.
  void destroy_window();
  bool closed() const { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void apply_size_limits();
  // Reports a new device pixel ratio (another monitor, or the monitor's own scale changed).
  void check_scale();
  void watch_screen(QScreen* screen);

  std::string label_;
  double scale_ = 0;
  bool watching_screen_ = false;
  QMetaObject::Connection screen_dpi_;
  BridgeChannel* channel_;
  QSize min_size_{0, 0};
  QSize max_size_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  bool resizable_ = true;
  int close_holders_ = 0;
  int pointer_watchers_ = 0;
  PointerReports* pointer_reports_ = nullptr;
  bool close_asked_ = false;
  bool closing_for_good_ = false;
  bool closed_ = false;
  WindowNotifications notifications_;
};

// The address of an asset of the program's origin, e.g. "index.html".
QUrl app_url(const std::string& path);

}  // namespace vemora
