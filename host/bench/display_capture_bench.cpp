// One frame's cost of the display capture (grab, convert, encode) on a real monitor of the display
// stand-in, and the frames per second and CPU per frame the capture loop reaches on it while its
// screen changes. Prints one JSON object.
//   vemora_capture_bench STAND_IN_FOLDER SECONDS
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/display/bgra_rows.h"
#include "core/display/display_capture_loop.h"
#include "core/elevation/elevated_scripts.h"
#include "linux/libjpeg_encoder.h"
#include "linux/stand_in_display_devices.h"
#include "linux/stderr_log.h"
#include "linux/system_capture_clock.h"
#include "linux/x11_display_capture.h"

using namespace vemora;

namespace {

// Counts the CPU time of the calling thread alone: time spent waiting, or used by the X server,
// does not show up in it.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Stands in for the plain encoder in the capture loop and counts the frames that were encoded,
// with their bytes. Failed frames are passed on uncounted. The counters are atomic because encode
// runs on the capture thread while main owns the object.
class CountingEncoder : public JpegEncoder {
 public:
  Outcome<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                            std::uint32_t height) override {
    auto out = inner_.encode(rgb, width, height);
    if (out) {
      frames.fetch_add(1);
      bytes.fetch_add(out.value().size());
    }
    return out;
  }
  std::atomic<long> frames{0}, bytes{0};

 private:
  LibjpegEncoder inner_;
};

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: vemora_capture_bench STAND_IN_FOLDER SECONDS");
  const std::string dir = argv[1];
  // Text that is not a number gives 0, and the loop is then told to stop right after its start.
  const double seconds = std::atof(argv[2]);
  auto monitors = stand_in_monitors(dir);
  if (monitors.empty()) return fail("no monitor plugged in");
  const std::string display = monitors.front().display;
  X11CaptureOutputs outputs(dir);

  // One frame's parts, each timed on this thread's CPU clock, without waiting for changes.
  auto output = outputs.find(display);
  if (!output) return fail("no output " + display);
  auto duplicated = output->duplicate([] { return false; });
  if (!duplicated) return fail("duplicate: " + duplicated.error().error.message);
  auto rect = output->desktop_rect();
  if (!rect) return fail("rect");
  const std::uint32_t width = rect.value().right - rect.value().left, height = rect.value().bottom - rect.value().top;
  auto staging = output->create_staging(width, height);
  if (!staging) return fail("staging: " + staging.error().message);
  // Three bytes a pixel, allocated once so that the rounds do not pay for it. The cast comes first
  // to keep the product out of 32-bit arithmetic.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  LibjpegEncoder encoder;
  constexpr int k_rounds = 40;
  double grab = 0, convert = 0, encode = 0;
  std::size_t jpeg_bytes = 0;
  for (int i = 0; i < k_rounds; ++i) {
    // Neighbouring parts share a clock reading: t1 ends the grab and starts the conversion, t2
    // ends the conversion and starts the encoding.
    double t0 = thread_cpu_ms();
    auto surface = duplicated.value()->map_frame(*staging.value());
    if (!surface) return fail("map: " + surface.error().message);
    double t1 = thread_cpu_ms();
    bgra_rows_to_rgb(surface.value(), rgb, width, height);
    double t2 = thread_cpu_ms();
    auto jpeg = encoder.encode(rgb, width, height);
    if (!jpeg) return fail("encode: " + jpeg.error());
    double t3 = thread_cpu_ms();
    grab += t1 - t0;
    convert += t2 - t1;
    encode += t3 - t2;
    jpeg_bytes += jpeg.value().size();
  }
  // The duplication goes before the output it was made from, and both go before the loop opens the
  // same display for itself.
  duplicated.value().reset();
  output.reset();

  // The capture loop itself, on its own thread, while the screen keeps changing.
  CountingEncoder counting;
  FrameSlot slot;
  StderrLog log;
  SystemCaptureClock clock;
  // The ports and the callback refer to locals of main, which must outlive the capture thread; the
  // join below sees to that.
  DisplayCapturePorts ports{[&] { return Outcome<std::u16string>(to_wide(display)); }, outputs, counting, slot, log,
                            clock};
  CaptureFlags flags;
  // A plain double is enough: the capture thread writes it and main reads it after the join.
  double loop_cpu = 0;
  std::thread capture([&] {
    // Both readings belong inside the thread, since the clock is that of whichever thread asks.
    double start = thread_cpu_ms();
    run_display_capture(flags, ports);
    loop_cpu = thread_cpu_ms() - start;
  });
  auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  flags.stop = true;
  capture.join();
  // Read after the join, so that the time covers frames finished after the stop was requested, as
  // the frame count does.
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  long frames = counting.frames.load();

  // The first figures are averages over k_rounds, the rest come from the loop. 300 frames that
  // used 600 ms of CPU print 2.000 ms per frame; with no frames the per-frame figures print 0
  // instead of dividing by zero.
  std::printf(
      "{\"width\":%u,\"height\":%u,\"grab_ms\":%.3f,\"convert_ms\":%.3f,\"encode_ms\":%.3f,\"frame_bytes\":%zu,"
      "\"loop_frames\":%ld,\"loop_seconds\":%.3f,\"loop_fps\":%.2f,\"loop_cpu_ms_per_frame\":%.3f,"
      "\"loop_frame_bytes\":%ld}\n",
      width, height, grab / k_rounds, convert / k_rounds, encode / k_rounds, jpeg_bytes / k_rounds, frames, wall,
      frames / wall, frames ? loop_cpu / frames : 0.0, frames ? counting.bytes.load() / frames : 0L);
  return 0;
}
