#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vemora {

// The outcomes of an elevated run that are not exit codes.
inline constexpr const char* k_elevation_cancelled_text = "사용자가 UAC 권한 요청을 취소했습니다.";
std::string elevation_failed_text(std::string_view system_error);
std::string wait_failed_text(std::string_view wait_result);

// A system error in the detailed form: Error { code: HRESULT(0x80070005), message: "…" }.
std::string render_system_error(std::uint32_t hresult, std::string_view message);

inline constexpr std::uint32_t k_hresult_access_denied = 0x80070005u;

}  // namespace vemora
