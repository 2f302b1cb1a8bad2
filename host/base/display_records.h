#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vemora {

// The virtual display driver's device interface and its control codes (device type 0x30,
// buffered, read and write access; input only).
inline constexpr std::uint32_t k_ioctl_vdisplay_plug_in = 0x0030C004;
inline constexpr std::uint32_t k_ioctl_vdisplay_plug_out = 0x0030C008;
inline constexpr std::uint32_t k_ioctl_vdisplay_update_mode = 0x0030C00C;
inline constexpr std::size_t k_plug_in_size = 24;
inline constexpr std::size_t k_plug_out_size = 4;
inline constexpr std::size_t k_update_mode_size = 20;

// A GUID as the system lays it out in memory: Data1 u32, Data2 u16, Data3 u16 little-endian,
// then Data4's 8 bytes.
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
};
inline constexpr Guid k_vdisplay_interface_guid{
    0x30F7DF89, 0x31F0, 0x4D2F, {0x88, 0xC0, 0xDE, 0x03, 0xC7, 0x57, 0xE9, 0x2E}};

// A random (version 4) GUID from 16 random bytes.
Guid guid_from_random(const std::array<std::uint8_t, 16>& bytes);

struct PlugInRequest {
  std::uint32_t connector_index = 0;
  std::uint32_t edid = 0;
  Guid container_id;
};
struct PlugOutRequest {
  std::uint32_t connector_index = 0;
};
struct UpdateModeRequest {
  std::uint32_t connector_index = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hz = 0;
};

// The input records, little-endian and packed.
std::vector<std::uint8_t> encode(const PlugInRequest& request);
std::vector<std::uint8_t> encode(const PlugOutRequest& request);
std::vector<std::uint8_t> encode(const UpdateModeRequest& request);

// A control code with its input as the driver reads it: the request, or the Win32 error it
// answers (an unknown code, an input of the wrong size, a mode count other than 1).
using DisplayRequest = std::variant<PlugInRequest, PlugOutRequest, UpdateModeRequest, std::uint32_t>;
DisplayRequest decode_display_request(std::uint32_t code, std::span<const std::uint8_t> input);

// DEVMODEW as the display settings calls take it: 220 bytes.
inline constexpr std::size_t k_devmode_size = 220;
using DevMode = std::array<std::uint8_t, k_devmode_size>;
struct DevModeFields {
  std::uint16_t size = 0;
  std::uint16_t driver_extra = 0;
  std::uint32_t fields = 0;
  std::int32_t x = 0, y = 0;
  std::uint32_t bits_per_pel = 0, width = 0, height = 0, frequency = 0;
};
inline constexpr std::uint32_t k_dm_position = 0x00000020;
inline constexpr std::uint32_t k_dm_bitsperpel = 0x00040000;
inline constexpr std::uint32_t k_dm_pelswidth = 0x00080000;
inline constexpr std::uint32_t k_dm_pelsheight = 0x00100000;
inline constexpr std::uint32_t k_dm_displayfrequency = 0x00400000;
// A zeroed record with only dmSize set.
DevMode empty_devmode();
DevModeFields read_devmode(const DevMode& record);
void write_devmode(DevMode& record, const DevModeFields& fields);
// Writes the far-away placement (position, 1920 x 1080, 32 bits, 60 Hz) and ORs its field bits in.
void place_offscreen(DevMode& record);

// Error renderings. Win32 error n as an HRESULT is 0x80070000 + n.
std::string hresult_error_text(std::uint32_t hresult, std::string_view message);
std::string system_error_text(std::uint32_t win32_error, std::string_view message);
std::string win32_error_text(std::uint32_t win32_error);
std::string disp_change_text(std::int32_t result);
std::string hex8(std::uint32_t value);

// Win32 errors the device side speaks.
inline constexpr std::uint32_t k_error_invalid_function = 1;
inline constexpr std::uint32_t k_error_gen_failure = 31;
inline constexpr std::uint32_t k_error_sharing_violation = 32;
inline constexpr std::uint32_t k_error_invalid_parameter = 87;
inline constexpr std::uint32_t k_error_insufficient_buffer = 122;
inline constexpr std::uint32_t k_error_already_exists = 183;
inline constexpr std::uint32_t k_error_no_more_items = 259;
inline constexpr std::uint32_t k_error_not_found = 1168;

}  // namespace vemora
