#pragma once
#include <cstdint>
#include <string>

#include "ports/capture_streams.h"

namespace vemora {

// The audio engine's failures after which a capture re-opens its stream.
inline constexpr std::uint32_t k_audclnt_e_not_initialized = 0x88890001;
inline constexpr std::uint32_t k_audclnt_e_device_invalidated = 0x88890004;
inline constexpr std::uint32_t k_audclnt_e_unsupported_format = 0x88890008;
inline constexpr std::uint32_t k_audclnt_e_device_in_use = 0x8889000A;
inline constexpr std::uint32_t k_audclnt_e_cpuusage_exceeded = 0x88890017;
inline constexpr std::uint32_t k_audclnt_e_buffer_error = 0x88890018;
inline constexpr std::uint32_t k_audclnt_e_resources_invalidated = 0x88890026;

bool is_recoverable(const CaptureError& error);

// The error as the log lines show it: `Error { code: HRESULT(0x88890004), message: "..." }`
// when it carries an HRESULT, else its text.
std::string describe(const CaptureError& error);

}  // namespace vemora
