#pragma once
#include "ports/shell_system.h"

namespace vemora {

// Starts `xdg-open URL` without a shell: the URL is one argument, never part of a command line.
// xdg-open may wait for the browser it starts; an exit with a failure within the first seconds is
// a browser that did not start (as Chromium refuses to run as root without its sandbox).
class XdgBrowserLauncher : public BrowserLauncher {
 public:
  void open(const std::string& url, Failed failed) override;
};

}  // namespace vemora
