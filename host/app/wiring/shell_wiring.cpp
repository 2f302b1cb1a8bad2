#include "app/wiring/command_wiring.h"
#include "core/config/app_config.h"
#include "core/shell/shell_commands.h"
#include "linux/x11_cursor.h"
#include "linux/xdg_browser_launcher.h"

namespace vemora {

void wire_shell_commands(CommandBodies& bodies, WiringContext& context) {
  // Bound once per process; the adapters live as long as the bodies.
  static X11Cursor cursor;
  static XdgBrowserLauncher browser;
  static const AppConfig config = make_app_config();
  bind_shell_commands(bodies, cursor, context.windows, browser, config);
}

}  // namespace vemora
