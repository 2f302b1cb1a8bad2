#pragma once
#include <atomic>

#include "core/audio/capture_registry.h"
#include "ports/capture_clock.h"
#include "ports/capture_streams.h"
#include "ports/downloads_folder.h"
#include "ports/environment.h"
#include "ports/event_sink.h"
#include "ports/log_sink.h"
#include "ports/new_files.h"
#include "ports/process_table.h"

namespace vemora {

// What a capture thread reaches the world through; it outlives every capture thread.
struct CaptureServices {
  CaptureSessions& sessions;
  ProcessTable& processes;
  EventSink& events;
  LogSink& log;
  CaptureClock& clock;
  Environment& environment;
  DownloadsFolder& downloads;
  NewFiles& files;
};

// The body of one capture thread: opens the stream, sends its 20 ms chunks as "audio-chunk",
// re-opens after recoverable failures, and returns when `running` reads false, on a fatal
// error, or after too many quick resets; the last two also send "audio-capture-ended".
void capture_thread_main(CaptureServices& services, const CaptureRequest& request, const std::atomic<bool>& running);

}  // namespace vemora
