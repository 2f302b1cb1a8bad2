/*
 * Connects the virtual microphone commands to a driver object and turns driver outcomes into
 * replies. The bound bodies share ownership of the driver, while `state` is held by reference and
 * must outlive them. Work passed to run_blocking runs on another thread, but the calling thread
 * still waits for its reply.
 */
#include "core/drivers/vmic_driver_commands.h"

#include "core/runtime/task_runtime.h"
#include "core/vmic/virtual_mic_commands.h"

namespace vemora {

std::string build_vmic_diagnostics(VirtualMicDriver& driver) {
  auto flag = [](bool value) { return value ? "true" : "false"; };
  std::string report = std::string("is_installed: ") + flag(driver.is_installed()) + "\n";
  report += std::string("is_loaded:    ") + flag(driver.is_loaded()) + "\n";
  report += "\n" + driver.listing_heading() + "\n";
  if (auto listing = driver.device_listing()) report += *listing;
  return report;
}

void bind_vmic_driver_commands(CommandBodies& bodies, std::shared_ptr<VirtualMicDriver> driver, VirtualMicState& state) {
  bodies.virtual_mic_is_installed = [driver] { return Reply::json(driver->is_installed()); };
  bodies.virtual_mic_is_loaded = [driver] {
    // The text built from "{0}" never reaches the caller, since a failed reply is replaced by
    // false below.
    auto reply = run_blocking("{0}", [driver] { return Reply::json(driver->is_loaded()); });
    // A probe that cannot be joined reads as not loaded.
    return reply.ok ? reply : Reply::json(false);
  };
  bodies.virtual_mic_install = [driver] {
    return run_blocking("install task failed: {0}", [driver] {
      return driver_run_reply(driver->install(), "install script exited with code {0}: {1}",
                              Reply::json(to_json(InstallResult{true, k_vmic_install_success})));
    });
  };
  bodies.virtual_mic_uninstall = [driver, &state] {
    // The ring is let go before removal starts; if that fails, its reply is returned and the
    // driver's uninstall is not run.
    auto released = release_virtual_mic(state);
    if (!released.ok) return released;
    return run_blocking("uninstall task failed: {0}", [driver] {
      return driver_run_reply(driver->uninstall(), "uninstall script exited with code {0}: {1}", Reply::null());
    });
  };
  bodies.virtual_mic_diagnose = [driver] {
    return run_blocking("diagnose task failed: {0}", [driver] { return Reply::json(build_vmic_diagnostics(*driver)); });
  };
  bodies.open_privacy_settings = [driver](const std::string&) {
    // The optional carries the error text, so no value means success and gives a null reply.
    auto error = driver->open_privacy_settings();
    return error ? Reply::error(*error) : Reply::null();
  };
}

}  // namespace vemora
