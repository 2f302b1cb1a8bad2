#include "app/wiring/command_wiring.h"
#include "core/auth/external_auth.h"
#include "linux/loopback_callback_listener.h"
#include "linux/posix_process.h"
#include "linux/system_random.h"
#include "linux/xdg_browser_launcher.h"

namespace vemora {

void wire_auth_commands(CommandBodies& bodies, WiringContext& context) {
  // Bound once per process; the attempts' threads use them for as long as they run.
  static LoopbackCallbackListeners listeners;
  static SystemRandom random;
  static XdgBrowserLauncher browser;
  static DetachedThreadStarter threads;
  bind_external_auth(bodies, {listeners, random, browser, threads, context.events});
}

}  // namespace vemora
