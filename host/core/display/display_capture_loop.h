#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/display/frame_slot.h"
#include "ports/display_capture.h"
#include "ports/jpeg_encoder.h"
#include "ports/log_sink.h"
#include "ports/outcome.h"

namespace vemora {

inline constexpr const char* k_display_capture_thread = "vemora-display-capture";
inline constexpr std::chrono::milliseconds k_frame_wait{100};

// What one capture works with. Everything it obtains from them it also releases, on its thread.
struct DisplayCapturePorts {
  // The display device name of the virtual adapter, or the lookup's text.
  std::function<Outcome<std::u16string>()> find_device_name;
  CaptureOutputs& outputs;
  JpegEncoder& encoder;
  FrameSlot& slot;
  LogSink& log;
};

// Captures the virtual monitor into the slot until `stop` is set (no text then) or something
// fails (its text).
std::optional<std::string> display_capture_loop(const std::atomic<bool>& stop, DisplayCapturePorts& ports);

// The capture thread's body: the loop, and its failure as one line of the log.
void run_display_capture(const std::atomic<bool>& stop, DisplayCapturePorts& ports);

}  // namespace vemora
