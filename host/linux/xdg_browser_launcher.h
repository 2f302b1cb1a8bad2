#pragma once
#include "ports/shell_system.h"

namespace vemora {

// Starts `xdg-open URL` without a shell: the URL is one argument, never part of a command line.
class XdgBrowserLauncher : public BrowserLauncher {
 public:
  void open(const std::string& url) override;
};

}  // namespace vemora
