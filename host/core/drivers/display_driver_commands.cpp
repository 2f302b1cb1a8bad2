#include "core/drivers/display_driver_commands.h"

namespace vemora {

void bind_display_driver_commands(CommandBodies& bodies, std::shared_ptr<VirtualDisplayDriver> driver) {
  bodies.virtual_display_is_installed = [driver] { return Reply::json(driver->is_installed()); };
  bodies.virtual_display_is_loaded = [driver] { return Reply::json(driver->is_loaded()); };
  bodies.virtual_display_install = [driver] {
    return driver_run_reply(driver->install(), "install script exited with code {0}: {1}",
                            Reply::json(to_json(InstallResult{true, k_display_install_success})));
  };
  bodies.virtual_display_uninstall = [driver] {
    // The removal's outcome is not examined: only a run that could not happen is an error.
    auto run = driver->uninstall();
    return run ? Reply::null() : Reply::error(run.error());
  };
}

}  // namespace vemora
