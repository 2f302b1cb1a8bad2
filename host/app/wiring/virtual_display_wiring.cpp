/*
 * Binds the commands for the display driver, the virtual display and the capture of its picture to
 * one shared bundle of Linux adapters. The driver, the device control and the capture outputs are
 * all based on the user's runtime folder. Each bound command group, and the capture function as
 * well, owns a share of the bundle, so it lives until the last of them is gone.
 */
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "app/wiring/command_wiring.h"
#include "core/display/display_capture_commands.h"
#include "core/display/display_capture_loop.h"
#include "core/display/monitor_list.h"
#include "core/display/virtual_display_commands.h"
#include "core/drivers/display_driver_commands.h"
#include "core/drivers/stand_in_display_driver.h"
#include "linux/executable_files.h"
#include "linux/libjpeg_encoder.h"
#include "linux/named_thread_spawner.h"
#include "linux/posix_process.h"
#include "linux/proc_stand_ins.h"
#include "linux/stand_in_display_devices.h"
#include "linux/system_capture_clock.h"
#include "linux/system_random.h"
#include "linux/x11_display_capture.h"
#include "linux/xdg_autostart.h"

namespace vemora {

namespace {

// Only an absolute path is accepted; an unset, empty or relative value gives an empty string,
// which the adapters below take as having no runtime folder.
std::string runtime_dir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  return dir && dir[0] == '/' ? dir : "";
}

// The display driver's part on Linux: the stand-in vemora-vdisplayd beside the program, its
// device socket in the user's runtime folder; no elevation.
struct StandInDisplayAdapters {
  // The driver, the control, the devices and the outputs are built from other members or from the
  // runtime path, so an adapter has to be declared before the members that use it.
  ExecutableFiles files;
  XdgAutostart autostart;
  ProcStandIns processes;
  SystemSleeper sleeper;
  SystemRandom random;
  StandInDisplayDevices devices;
  StandInDisplayDriver driver;
  DisplayDeviceControl control;
  // The mirror: the monitor's X server read by a thread of its own.
  NamedThreadSpawner threads;
  X11CaptureOutputs outputs;
  LibjpegEncoder encoder;
  SystemCaptureClock clock;

  explicit StandInDisplayAdapters(const std::string& runtime)
      : devices(runtime.empty() ? "" : runtime + "/" + k_vdisplay_folder),
        driver({files, autostart, processes, sleeper}, runtime, getpid()),
        control(devices, random, sleeper),
        outputs(runtime.empty() ? "" : runtime + "/" + k_vdisplay_folder) {}
};

}  // namespace

void wire_virtual_display_commands(CommandBodies& bodies, WiringContext& context, VirtualDisplayState& state) {
  auto adapters = std::make_shared<StandInDisplayAdapters>(runtime_dir());
  // This shared_ptr points at the driver member but shares ownership of the whole bundle, so the
  // files, processes and sleeper that the driver was given stay alive with it. The control below
  // is passed on in the same way.
  bind_display_driver_commands(bodies, std::shared_ptr<VirtualDisplayDriver>(adapters, &adapters->driver));
  bind_virtual_display_commands(bodies, std::shared_ptr<DisplayDeviceControl>(adapters, &adapters->control));
  LogSink& log = context.log;
  // log is captured by reference and has to outlive the captures, while adapters is copied to keep
  // the bundle alive during a run.
  auto capture = [adapters, &log](CaptureFlags& flags) {
    // The ports are made anew for each run and live on this function's stack, so they are valid
    // only until run_display_capture returns. The device name is passed as a function, so it is
    // looked up when called and not fixed here.
    DisplayCapturePorts ports{[adapters] { return adapters->control.find_display_device_name(); }, adapters->outputs,
                              adapters->encoder, latest_frame(), log, adapters->clock};
    run_display_capture(flags, ports);
  };
  bind_display_capture_commands(
      bodies, std::make_shared<DisplayCaptureCommands>(adapters->threads, latest_frame(), capture), state);
}

}  // namespace vemora
