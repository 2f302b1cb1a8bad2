#include "linux/xdg_browser_launcher.h"

#include "linux/child_process.h"

namespace vemora {

// Its outcome is not reported: a browser that fails to start is not noticed.
void XdgBrowserLauncher::open(const std::string& url) {
  start_and_reap("xdg-open", {url}, ChildStream::Null, ChildStream::Null);
}

}  // namespace vemora
