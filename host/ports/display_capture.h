#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/outcome.h"
#include "ports/display_devices.h"

namespace vemora {

// The errors of these calls carry an HRESULT as their code.

// The desktop coordinates of an output.
struct DesktopRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A CPU-readable picture: `height` rows, `row_pitch` bytes apart, each of `width` pixels of four
// bytes in the order B, G, R, A (or unused).
struct MappedSurface {
  const std::uint8_t* data = nullptr;
  std::size_t row_pitch = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The CPU-side copy of the desktop, of the size it was made with; it outlives the duplications
// that fill it.
class CaptureStaging {
 public:
  virtual ~CaptureStaging() = default;
};

enum class FrameWait {
  frame,        // new content (a fresh duplication's first call always has some)
  timeout,      // nothing new within the wait
  access_lost,  // the duplication is no longer valid: make a new one of the same output
};

// A stream of the output's desktop pictures, valid until it reports the access lost.
class DesktopDuplication {
 public:
  virtual ~DesktopDuplication() = default;
  virtual Outcome<FrameWait, SystemError> acquire_next_frame(std::chrono::milliseconds timeout) = 0;
  // Copies the acquired picture into the staging copy and maps it, until the next call.
  virtual Outcome<MappedSurface, SystemError> map_frame(CaptureStaging& staging) = 0;
};

// Why a duplication could not be had.
struct DuplicateFailure {
  bool output_gone = false;  // the output no longer exists (unplugged)
  SystemError error;
};

// One output (monitor) of the system.
class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  // A new duplication. `cancelled` tells a duplication that has to wait for the output to come
  // back (a mode change) that its capture is being stopped.
  virtual Outcome<std::unique_ptr<DesktopDuplication>, DuplicateFailure> duplicate(
      const std::function<bool()>& cancelled) = 0;
  virtual Outcome<DesktopRect, SystemError> desktop_rect() = 0;
  virtual Outcome<std::unique_ptr<CaptureStaging>, SystemError> create_staging(std::uint32_t width,
                                                                             std::uint32_t height) = 0;
};

// The system's outputs by display device name.
class CaptureOutputs {
 public:
  virtual ~CaptureOutputs() = default;
  // The output of that exact name, or null when no adapter has one.
  virtual std::unique_ptr<CaptureOutput> find(const std::string& device_name) = 0;
};

}  // namespace vemora
