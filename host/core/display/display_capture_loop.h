#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "core/display/frame_slot.h"
#include "core/display/virtual_display_state.h"
#include "ports/capture_clock.h"
#include "ports/display_capture.h"
#include "ports/jpeg_encoder.h"
#include "ports/log_sink.h"

namespace vemora {

inline constexpr const char* k_display_capture_thread = "vemora-display-capture";
inline constexpr std::chrono::milliseconds k_frame_wait{100};
// How often the page reads the mirror. A frame nobody took gives way to a newer picture once it
// is this old, so a read is never further than this behind the screen, and pictures nobody reads
// are encoded no faster than the page would read them.
inline constexpr std::chrono::milliseconds k_frame_interval{33};
// The longest wait while a newer picture waits: the page's read lets it in at once.
inline constexpr std::chrono::milliseconds k_untaken_frame_wait{10};

// What one capture works with. Everything it obtains from them it also releases, on its thread.
struct DisplayCapturePorts {
  // The display device name of the virtual adapter, or the lookup's text.
  std::function<Outcome<std::u16string>()> find_device_name;
  CaptureOutputs& outputs;
  JpegEncoder& encoder;
  FrameSlot& slot;
  LogSink& log;
  CaptureClock& clock;
};

// Captures the virtual monitor into the slot until `flags.stop` is set (no text then) or something
// fails (its text); sets `flags.capturing` when the set-up is over. A picture is encoded once the
// page has taken the slot's frame, or once that frame is a frame interval old: the newest one
// then, the pictures between are never encoded.
std::optional<std::string> display_capture_loop(CaptureFlags& flags, DisplayCapturePorts& ports);

// The capture thread's body: the loop, and its failure as one line of the log. A capture that
// was asked to stop ends without a line, whatever its last step answered.
void run_display_capture(CaptureFlags& flags, DisplayCapturePorts& ports);

}  // namespace vemora
