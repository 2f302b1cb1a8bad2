/*
 * Answers a second start of the program by bringing the existing window "main" to the front,
 * ignoring the new arguments and folder; set-up has nothing to do and reports no error.
 */
#include "app/wiring/main_window_handlers.h"

#include "linux/qt/qt_app_host.h"
#include "linux/qt/web_window.h"

namespace vemora {

std::optional<std::string> MainWindowHandlers::setup_app() { return std::nullopt; }

void MainWindowHandlers::on_second_instance(const std::vector<std::string>&, const std::string&) {
  if (WebWindow* w = host_.window("main")) {
    // showNormal takes the window out of a minimized or maximized state, so that activating and
    // raising it has something visible to act on.
    w->showNormal();
    w->show();
    w->activateWindow();
    w->raise();
  }
}

}  // namespace vemora
