/*
 * Turns display requests and DEVMODEW fields into fixed byte layouts and back, and renders error
 * numbers as text. The numbers are put together byte by byte, little-endian, so the layouts depend
 * neither on the machine's byte order nor on struct padding. The encode functions and
 * decode_display_request describe the same offsets from two sides and must change together. A
 * DEVMODEW is edited by reading its fields, changing them and writing them back into the same
 * record.
 */
#include "base/display_records.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace vemora {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// No bounds check here: the caller must know that four bytes exist from `at`. Decoding ensures it
// with a size check, read_devmode with the fixed length of the record. Each byte is widened before
// the shift, so a high top byte cannot overflow a signed int.
std::uint32_t get_u32(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
         static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}
std::uint16_t get_u16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

// DEVMODEW offsets of the fields the placement touches.
constexpr std::size_t k_dm_size_at = 68, k_dm_driver_extra_at = 70, k_dm_fields_at = 72, k_dm_position_at = 76,
                      k_dm_bits_at = 168, k_dm_width_at = 172, k_dm_height_at = 176, k_dm_frequency_at = 184;

void set_u32(DevMode& record, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void set_u16(DevMode& record, std::size_t at, std::uint16_t v) {
  record[at] = static_cast<std::uint8_t>(v);
  record[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

Guid guid_from_random(const std::array<std::uint8_t, 16>& b) {
  Guid g;
  g.data1 = get_u32(b, 0);
  g.data2 = get_u16(b, 4);
  // The top four bits become the version: 0xABCD is masked to 0x0BCD and ends as 0x4BCD.
  g.data3 = static_cast<std::uint16_t>((get_u16(b, 6) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.data4[i] = b[8 + i];
  // The top two bits become binary 10, the variant: 0xFF turns into 0xBF and 0x00 into 0x80.
  g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3F) | 0x80);
  return g;
}

std::vector<std::uint8_t> encode(const PlugInRequest& r) {
  std::vector<std::uint8_t> out;
  // The order fixes the offsets the decoder reads: 0, 4, 8, 12, 14 and 16, together 24 bytes or
  // k_plug_in_size.
  put_u32(out, r.connector_index);
  put_u32(out, r.edid);
  put_u32(out, r.container_id.data1);
  put_u16(out, r.container_id.data2);
  put_u16(out, r.container_id.data3);
  out.insert(out.end(), r.container_id.data4.begin(), r.container_id.data4.end());
  return out;
}

std::vector<std::uint8_t> encode(const PlugOutRequest& r) {
  std::vector<std::uint8_t> out;
  put_u32(out, r.connector_index);
  return out;
}

std::vector<std::uint8_t> encode(const UpdateModeRequest& r) {
  std::vector<std::uint8_t> out;
  put_u32(out, r.connector_index);
  // The mode count. The record has room for one mode, and the decoder refuses any other count.
  put_u32(out, 1);
  put_u32(out, r.width);
  put_u32(out, r.height);
  put_u32(out, r.hz);
  return out;
}

DisplayRequest decode_display_request(std::uint32_t code, std::span<const std::uint8_t> in) {
  // Gives the error for a wrong input length, or nothing when it fits exactly. For a plug-in
  // request 23 bytes are an insufficient buffer and 25 an invalid parameter.
  auto sized = [&](std::size_t size) -> std::optional<std::uint32_t> {
    if (in.size() < size) return k_error_insufficient_buffer;
    if (in.size() > size) return k_error_invalid_parameter;
    return std::nullopt;
  };
  switch (code) {
    case k_ioctl_vdisplay_plug_in: {
      // This must come before the reads below, which do not check the length themselves.
      if (auto bad = sized(k_plug_in_size)) return *bad;
      PlugInRequest r{get_u32(in, 0), get_u32(in, 4), {}};
      r.container_id.data1 = get_u32(in, 8);
      r.container_id.data2 = get_u16(in, 12);
      r.container_id.data3 = get_u16(in, 14);
      std::memcpy(r.container_id.data4.data(), in.data() + 16, 8);
      return r;
    }
    case k_ioctl_vdisplay_plug_out:
      if (auto bad = sized(k_plug_out_size)) return *bad;
      return PlugOutRequest{get_u32(in, 0)};
    case k_ioctl_vdisplay_update_mode:
      if (auto bad = sized(k_update_mode_size)) return *bad;
      if (get_u32(in, 4) != 1) return k_error_invalid_parameter;
      return UpdateModeRequest{get_u32(in, 0), get_u32(in, 8), get_u32(in, 12), get_u32(in, 16)};
    default:
      return k_error_invalid_function;
  }
}

DevMode empty_devmode() {
  DevMode record{};
  set_u16(record, k_dm_size_at, static_cast<std::uint16_t>(k_devmode_size));
  return record;
}

DevModeFields read_devmode(const DevMode& record) {
  std::span<const std::uint8_t> in(record);
  return DevModeFields{get_u16(in, k_dm_size_at),
                       get_u16(in, k_dm_driver_extra_at),
                       get_u32(in, k_dm_fields_at),
                       static_cast<std::int32_t>(get_u32(in, k_dm_position_at)),
                       static_cast<std::int32_t>(get_u32(in, k_dm_position_at + 4)),
                       get_u32(in, k_dm_bits_at),
                       get_u32(in, k_dm_width_at),
                       get_u32(in, k_dm_height_at),
                       get_u32(in, k_dm_frequency_at)};
}

// Bytes outside these fields keep their content, so a record filled elsewhere loses nothing else.
void write_devmode(DevMode& record, const DevModeFields& f) {
  set_u16(record, k_dm_size_at, f.size);
  set_u16(record, k_dm_driver_extra_at, f.driver_extra);
  set_u32(record, k_dm_fields_at, f.fields);
  // Negative positions travel in two's complement: -32000 is stored as 0xFFFF8300, and the cast in
  // read_devmode brings it back.
  set_u32(record, k_dm_position_at, static_cast<std::uint32_t>(f.x));
  set_u32(record, k_dm_position_at + 4, static_cast<std::uint32_t>(f.y));
  set_u32(record, k_dm_bits_at, f.bits_per_pel);
  set_u32(record, k_dm_width_at, f.width);
  set_u32(record, k_dm_height_at, f.height);
  set_u32(record, k_dm_frequency_at, f.frequency);
}

void place_offscreen(DevMode& record) {
  auto f = read_devmode(record);
  f.x = -32000;
  f.y = -32000;
  f.width = 1920;
  f.height = 1080;
  f.bits_per_pel = 32;
  f.frequency = 60;
  // ORed in, so that bits already set for other fields of the record stay set.
  f.fields |= k_dm_position | k_dm_bitsperpel | k_dm_pelswidth | k_dm_pelsheight | k_dm_displayfrequency;
  write_devmode(record, f);
}

std::string hex8(std::uint32_t value) {
  // Eight digits and the terminating zero.
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", value);
  return buf;
}

std::string hresult_error_text(std::uint32_t hresult, std::string_view message) {
  // Drops trailing blanks and line ends; a message of nothing else becomes empty.
  auto end = message.find_last_not_of(" \t\r\n\v\f");
  message = end == std::string_view::npos ? std::string_view{} : message.substr(0, end + 1);
  std::string quoted;
  for (char c : message) {
    // Quotes and backslashes get a backslash in front, so the quoted message ends where it should.
    // Line breaks inside the message pass unchanged.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "Error { code: HRESULT(0x" + hex8(hresult) + "), message: \"" + quoted + "\" }";
}

std::string system_error_text(std::uint32_t win32_error, std::string_view message) {
  // Error 87 is 0x57 and gives 0x80070057.
  return hresult_error_text(0x80070000u + win32_error, message);
}

std::string win32_error_text(std::uint32_t win32_error) { return "WIN32_ERROR(" + std::to_string(win32_error) + ")"; }

std::string disp_change_text(std::int32_t result) { return "DISP_CHANGE(" + std::to_string(result) + ")"; }

}  // namespace vemora
