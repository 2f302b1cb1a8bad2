#include "linux/qt/qt_service_host.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>

#include "linux/child_process.h"
#include "linux/link_switch_installer.h"
#include "linux/qt/qt_app_host.h"
#include "linux/qt/web_windows.h"

namespace vemora {

WebWindow* QtServiceHost::window(const std::string& label) { return windows_.find(label); }

std::vector<WebWindow*> QtServiceHost::windows() { return windows_.all(); }

void QtServiceHost::broadcast(std::string_view event, const Json& payload) { windows_.broadcast(event, payload); }

void QtServiceHost::send_to(const std::string& label, std::string_view event, const Json& payload) {
  windows_.send_to(label, event, payload);
}

const AppConfig& QtServiceHost::config() { return loop_.config(); }

void QtServiceHost::exit(int code) { loop_.exit(code); }

void QtServiceHost::restart() {
  // Give up the single-instance lock first, so the new process becomes the first instance.
  loop_.release_single_instance();
  std::vector<std::string> arguments;
  for (const QString& a : QCoreApplication::arguments().mid(1)) arguments.push_back(a.toStdString());
  // An installed program starts the installation that is current now, which an update may
  // have switched; any other copy starts itself again.
  auto installation = running_installation();
  std::string program = installation ? current_program(*installation) : QCoreApplication::applicationFilePath().toStdString();
  // The new process starts once this one has ended (10 s at most), so that it does not meet our
  // web profile or DevTools port still in use. The paths travel as arguments, never in the script.
  std::vector<std::string> relaunch = {
      "-c", "i=0; while kill -0 " + std::to_string(getpid()) + " 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; exec \"$0\" \"$@\"",
      program};
  relaunch.insert(relaunch.end(), arguments.begin(), arguments.end());
  // The new process outlives us; it keeps our standard output and error for its log.
  start_and_reap("/bin/sh", relaunch, ChildStream::Inherit, ChildStream::Inherit);
  loop_.exit(0);
}

}  // namespace vemora
