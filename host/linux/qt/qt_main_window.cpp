#include "linux/qt/qt_main_window.h"

#include <QCoreApplication>
#include <QThread>

#include "linux/qt/qt_app_host.h"
#include "linux/qt/web_window.h"

namespace vemora {

namespace {

// Runs `work` with the window "main" on the UI thread and answers its result; nothing when the
// window is gone.
template <typename T, typename Work>
std::optional<T> on_main(QtAppHost& host, Work work) {
  std::optional<T> result;
  auto run = [&] {
    if (WebWindow* w = host.windows().find("main")) result = work(w);
  };
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) run();
  else host.run_on_ui_and_wait(run);
  return result;
}

}  // namespace

bool QtMainWindow::exists() { return on_main<bool>(host_, [](WebWindow*) { return true; }).value_or(false); }

std::optional<bool> QtMainWindow::is_visible() {
  return on_main<bool>(host_, [](WebWindow* w) { return w->isVisible(); });
}

bool QtMainWindow::show() {
  // A window closed for good stays closed: the delayed show may come after the close.
  return on_main<bool>(host_, [](WebWindow* w) {
           if (w->closed()) return false;
           w->show();
           return true;
         })
      .value_or(false);
}

bool QtMainWindow::unminimize() {
  return on_main<bool>(host_, [](WebWindow* w) {
           if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
           return true;
         })
      .value_or(false);
}

bool QtMainWindow::set_focus() {
  return on_main<bool>(host_, [](WebWindow* w) {
           w->raise();
           w->activateWindow();
           return true;
         })
      .value_or(false);
}

bool QtMainWindow::grant_permissions() {
  return on_main<bool>(host_, [](WebWindow* w) {
           auto* page = qobject_cast<AppPage*>(w->page());
           if (!page) return false;
           page->grant_permissions();
           return true;
         })
      .value_or(false);
}

}  // namespace vemora
