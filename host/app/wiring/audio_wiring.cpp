/*
 * Binds the three audio commands to the PulseAudio and system adapters. Each body hands its work
 * to run_blocking and answers with a Reply; starting also hands a capture body to launch_capture,
 * which gets the thread spawner to run it on. The start and stop commands meet in the shared
 * AudioCaptureState, which has to outlive the bodies because they hold it by reference.
 */
#include <memory>

#include "app/wiring/command_wiring.h"
#include "core/audio/audio_endpoints.h"
#include "core/audio/capture_registry.h"
#include "core/audio/capture_thread.h"
#include "core/runtime/task_runtime.h"
#include "linux/exclusive_new_files.h"
#include "linux/named_thread_spawner.h"
#include "linux/proc_process_table.h"
#include "linux/process_environment.h"
#include "linux/pulse_capture_sessions.h"
#include "linux/pulse_device_directory.h"
#include "linux/system_capture_clock.h"
#include "linux/xdg_downloads_folder.h"

namespace vemora {

namespace {

// The adapters the capture commands and threads use; shared by every closure that needs them,
// so they live as long as the last capture thread.
struct AudioAdapters {
  // services is built from the other members, and members are initialized in declaration order, so
  // it stays last. For the same reason processes comes before sessions and environment before
  // downloads.
  explicit AudioAdapters(WiringContext& context)
      : services{sessions, processes, context.events, context.log, clock, environment, downloads, files} {}

  ProcProcessTable processes;
  PulseCaptureSessions sessions{processes};
  PulseDeviceDirectory devices;
  NamedThreadSpawner threads;
  SystemCaptureClock clock;
  ProcessEnvironment environment;
  XdgDownloadsFolder downloads{environment};
  ExclusiveNewFiles files;
  CaptureServices services;
};

}  // namespace

void wire_audio_commands(CommandBodies& bodies, WiringContext& context, AudioCaptureState& state) {
  auto audio = std::make_shared<AudioAdapters>(context);

  bodies.list_audio_devices = [audio] {
    return run_blocking("device enumeration task failed: {}", [audio] {
      auto devices = enumerate_audio_endpoints(audio->devices);
      if (!devices) return Reply::error(devices.error());
      return Reply::json(Json(to_json(devices.value())));
    });
  };

  bodies.start_audio_capture = [audio, &state](const std::string& mode, const OptString& device_id,
                                               const OptString& source) {
    // mode, device_id and source are captured by reference and have to stay valid until this task
    // is done; audio is copied to share ownership.
    return run_blocking("audio start join error: {}", [&, audio] {
      // The body owns a share of the adapters, so a capture that goes on after the command has
      // answered still has its services. The running flag is passed in by whoever calls the body.
      CaptureBody body = [audio](const CaptureRequest& request, const std::atomic<bool>& running) {
        capture_thread_main(audio->services, request, running);
      };
      auto error = launch_capture(state, audio->threads, std::move(body), mode, device_id, source);
      return error ? Reply::error(*error) : Reply::null();
    });
  };

  // Stopping needs only the shared state, so this closure does not keep the adapters alive.
  bodies.stop_audio_capture = [&state](const OptString& source) {
    return run_blocking("audio stop join error: {}", [&] {
      stop_captures(state, source);
      return Reply::null();
    });
  };
}

}  // namespace vemora
