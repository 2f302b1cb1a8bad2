/*
 * Builds the error texts for an elevated run that could not be started or waited for.
 */
#include "core/elevation/elevation_texts.h"

#include <cstdio>

namespace vemora {

std::string elevation_failed_text(std::string_view system_error) {
  return "ShellExecuteExW(runas) failed: " + std::string(system_error);
}

std::string wait_failed_text(std::string_view wait_result) { return "WaitForSingleObject returned " + std::string(wait_result); }

std::string render_system_error(std::uint32_t hresult, std::string_view message) {
  char code[16];
  // Pads with zeros to eight digits, so 5 becomes 00000005; with the terminator that fills 9 of 16
  // bytes.
  std::snprintf(code, sizeof code, "%08X", hresult);
  return std::string("Error { code: HRESULT(0x") + code + "), message: \"" + std::string(message) + "\" }";
}

}  // namespace vemora
