#pragma once
#include <string>

#include "ports/capture_streams.h"

namespace vemora {

// For the wrapper's own files. A PulseAudio error code as the capture loop sees it: a vanished
// source or a killed stream is an invalidated device, a server that went away or is not up yet
// invalidated resources, a busy device a device in use; everything else carries no HRESULT and
// is fatal.
CaptureError pulse_capture_error(int pa_error, const std::string& what);

}  // namespace vemora
