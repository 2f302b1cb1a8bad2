/*
 * Sorts capture errors into those worth a retry and the rest, and formats them for the log.
 */
#include "core/audio/capture_errors.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vemora {

bool is_recoverable(const CaptureError& error) {
  static constexpr std::array<std::uint32_t, 7> recoverable{
      k_audclnt_e_not_initialized,    k_audclnt_e_device_invalidated, k_audclnt_e_unsupported_format,
      k_audclnt_e_device_in_use,      k_audclnt_e_cpuusage_exceeded,  k_audclnt_e_buffer_error,
      k_audclnt_e_resources_invalidated};
  // An error without an HRESULT is never recoverable.
  return error.hresult && std::find(recoverable.begin(), recoverable.end(), *error.hresult) != recoverable.end();
}

std::string describe(const CaptureError& error) {
  if (!error.hresult) return error.text;
  // Exactly "0x", eight digits and the terminating zero: 2 + 8 + 1 = 11.
  char code[11];
  std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(*error.hresult));
  return std::string("Error { code: HRESULT(") + code + "), message: \"" + error.text + "\" }";
}

}  // namespace vemora
