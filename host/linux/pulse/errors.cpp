/*
 * Translates libpulse error codes into the HRESULTs the capture loop tells apart, with a readable
 * message beside them.
 */
#include "linux/pulse/errors.h"

#include <pulse/def.h>
#include <pulse/error.h>

#include "core/audio/capture_errors.h"

namespace vemora {

CaptureError pulse_capture_error(int pa_error, const std::string& what) {
  std::optional<std::uint32_t> hresult;
  switch (pa_error) {
    case PA_ERR_KILLED:
    case PA_ERR_NOENTITY:
      hresult = k_audclnt_e_device_invalidated;
      break;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
      hresult = k_audclnt_e_resources_invalidated;
      break;
    case PA_ERR_BUSY:
      hresult = k_audclnt_e_device_in_use;
      break;
    default:
      break;
  }
  // PA_ERR_KILLED with what = "read" gives "read: " followed by libpulse's text for that code.
  return CaptureError{hresult, what + ": " + pa_strerror(pa_error)};
}

}  // namespace vemora
