#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/outcome.h"
#include "core/display/frame_slot.h"
#include "core/display/virtual_display_state.h"
#include "ports/display_capture.h"
#include "ports/jpeg_encoder.h"
#include "ports/log_sink.h"

namespace vemora {

inline constexpr const char* k_display_capture_thread = "vemora-display-capture";
inline constexpr std::chrono::milliseconds k_frame_wait{100};
// The wait while a picture newer than the slot's frame waits for the page to take that frame:
// the page asks every 33 ms, and the newer picture is encoded soon after it did.
inline constexpr std::chrono::milliseconds k_untaken_frame_wait{10};

// What one capture works with. Everything it obtains from them it also releases, on its thread.
struct DisplayCapturePorts {
  // The display device name of the virtual adapter, or the lookup's text.
  std::function<Outcome<std::u16string>()> find_device_name;
  CaptureOutputs& outputs;
  JpegEncoder& encoder;
  FrameSlot& slot;
  LogSink& log;
};

// Captures the virtual monitor into the slot until `flags.stop` is set (no text then) or something
// fails (its text); sets `flags.capturing` when the set-up is over. A picture is encoded only
// once the page has taken the slot's frame: the newest one then, the others are never encoded.
std::optional<std::string> display_capture_loop(CaptureFlags& flags, DisplayCapturePorts& ports);

// The capture thread's body: the loop, and its failure as one line of the log. A capture that
// was asked to stop ends without a line, whatever its last step answered.
void run_display_capture(CaptureFlags& flags, DisplayCapturePorts& ports);

}  // namespace vemora
