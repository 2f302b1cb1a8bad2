/*
 * Mirrors one output into the frame slot: it looks the output up by name, duplicates it, then
 * waits for pictures, converts them and encodes them in a loop. The stop flag comes from another
 * thread, and the slot tells the loop when its last frame was taken. Failures return as text to
 * the thread body, which decides whether to log them.
 */
#include "core/display/display_capture_loop.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "base/display_records.h"
#include "core/display/bgra_rows.h"
#include "core/elevation/elevated_scripts.h"

namespace vemora {

namespace {

std::string system_text(const SystemError& error) { return hresult_error_text(error.code, error.message); }

std::string not_found_text(const std::string& name) {
  return "Vemora output '" + name + "' not found in any DXGI adapter";
}

// Widening first keeps the subtraction from overflowing: -2147483648 to 2147483647 gives
// 4294967295. Equal or reversed edges give 0.
std::uint32_t side(std::int32_t from, std::int32_t to) {
  return to > from ? static_cast<std::uint32_t>(static_cast<std::int64_t>(to) - from) : 0;
}

}  // namespace

std::optional<std::string> display_capture_loop(CaptureFlags& flags, DisplayCapturePorts& ports) {
  const std::atomic<bool>& stop = flags.stop;
  auto found = ports.find_device_name();
  if (!found) return found.error();
  std::u16string_view units = found.value();
  // The lookup ends its name with a NUL, which must not take part in the comparison or show up in
  // error texts.
  if (auto nul = units.find(u'\0'); nul != std::u16string_view::npos) units = units.substr(0, nul);
  const std::string name = wide_text(units);

  auto output = ports.outputs.find(name);
  if (!output) return not_found_text(name);
  const auto cancelled = [&stop] { return stop.load(); };
  auto duplicated = output->duplicate(cancelled);
  if (!duplicated) {
    if (duplicated.error().output_gone) return not_found_text(name);
    return "DuplicateOutput failed: " + system_text(duplicated.error().error);
  }
  std::unique_ptr<DesktopDuplication> duplication = std::move(duplicated.value());

  auto rect = output->desktop_rect();
  if (!rect) return "GetDesc failed: " + system_text(rect.error());
  // The size at the start holds for the whole capture, whatever the output does later.
  const std::uint32_t width = side(rect.value().left, rect.value().right);
  const std::uint32_t height = side(rect.value().top, rect.value().bottom);
  auto staged = output->create_staging(width, height);
  if (!staged) return "CreateTexture2D(staging) failed: " + system_text(staged.error());
  if (!staged.value()) return "CreateTexture2D returned no texture";
  std::unique_ptr<CaptureStaging> staging = std::move(staged.value());
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  // `rgb` holds a picture that is not in the slot yet.
  bool unencoded = false;
  // When this capture last put a frame into the slot.
  std::optional<std::chrono::steady_clock::time_point> placed_at;
  // How long the slot's frame, untaken, still holds a newer picture back.
  const auto until_due = [&] {
    using std::chrono::milliseconds;
    // A frame placed at 100 ms is due at 133 ms, so at 120 ms this gives 13 ms. Rounding down
    // would turn the last fraction of a millisecond into 0 and call the picture due too early.
    if (!placed_at) return milliseconds(0);
    return std::max(std::chrono::ceil<milliseconds>(*placed_at + k_frame_interval - ports.clock.now()), milliseconds(0));
  };

  // Must come before the loop first reads `stop`. In the other order, a stop could miss this
  // thread and a frame could land in the slot after it was emptied.
  flags.capturing.store(true);
  for (;;) {
    if (stop.load()) return std::nullopt;
    auto waited = duplication->acquire_next_frame(unencoded ? std::min(until_due(), k_untaken_frame_wait) : k_frame_wait);
    if (!waited) return "AcquireNextFrame failed: " + system_text(waited.error());
    if (waited.value() == FrameWait::access_lost) {
      // The old duplication goes first because DXGI refuses a second one of the same output within
      // a process.
      duplication.reset();
      auto renewed = output->duplicate(cancelled);
      if (!renewed) {
        if (stop.load()) return std::nullopt;
        if (renewed.error().output_gone) return not_found_text(name);
        return "DuplicateOutput re-acquire failed: " + system_text(renewed.error().error);
      }
      duplication = std::move(renewed.value());
      continue;
    }
    if (waited.value() == FrameWait::frame) {
      auto surface = duplication->map_frame(*staging);
      if (!surface) return "Map failed: " + system_text(surface.error());
      bgra_rows_to_rgb(surface.value(), rgb, width, height);
      unencoded = true;
    }
    // Timeouts reach this line too, so a picture held back is still encoded when the screen stops
    // changing. A newer picture overwrites `rgb` in the meantime.
    if (!unencoded || (!ports.slot.wants_frame() && until_due().count() > 0)) continue;
    // Cleared before encoding, so a picture that fails to encode is dropped and not tried again on
    // every turn.
    unencoded = false;
    auto encoded = ports.encoder.encode(rgb, width, height);
    if (!encoded) {
      ports.log.line("[VirtualDisplay] JPEG encode failed: " + encoded.error());
      continue;
    }
    ports.slot.replace(std::move(encoded.value()));
    placed_at = ports.clock.now();
  }
}

void run_display_capture(CaptureFlags& flags, DisplayCapturePorts& ports) {
  std::optional<std::string> error;
  try {
    error = display_capture_loop(flags, ports);
  } catch (const std::exception& e) {
    // An allocation the machine cannot give ends this capture, not the program.
    error = e.what();
  }
  if (error && !flags.stop.load()) ports.log.line("[VirtualDisplay] capture loop exited: " + *error);
}

}  // namespace vemora
