#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/reply.h"

namespace vemora {

using OptString = std::optional<std::string>;

// The bodies of the application commands, with their arguments already decoded. A body left
// empty answers that its command is not available in this build. Async bodies run on a worker
// of the task runtime and may block; UI bodies run on the UI thread and must stay short. A body
// that works on a managed state holds it itself, bound where the commands are wired.
struct CommandBodies {
  std::function<Reply()> get_cursor_position;
  std::function<Reply(const std::string& window, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height)>
      set_window_geometry;
  std::function<Reply()> get_app_channel;
  std::function<Reply(const std::string& base_url)> begin_external_auth;
  std::function<Reply(const std::string& url)> open_external_url;
  std::function<Reply()> list_audio_devices;
  std::function<Reply(const std::string& mode, const OptString& device_id, const OptString& source)>
      start_audio_capture;
  std::function<Reply(const OptString& source)> stop_audio_capture;
  std::function<Reply(const std::string& stream_id, const std::string& file_name, std::uint32_t sample_rate)>
      wav_dump_start;
  // The raw body of the call (or the JSON that came instead) and its "stream-id" extra.
  std::function<Reply(const std::variant<Json, Bytes>& body, const OptString& stream_id)> wav_dump_write;
  std::function<Reply(const std::string& stream_id)> wav_dump_stop;
  std::function<Reply()> virtual_mic_start;
  std::function<Reply()> virtual_mic_stop;
  std::function<Reply(const std::string& samples_b64)> virtual_mic_write;
  std::function<Reply()> virtual_mic_is_installed;
  std::function<Reply()> virtual_mic_is_loaded;
  std::function<Reply()> virtual_mic_install;
  std::function<Reply()> virtual_mic_uninstall;
  std::function<Reply()> virtual_mic_diagnose;
  std::function<Reply()> virtual_mic_consumer_pos;
  std::function<Reply()> virtual_mic_consumer_apps;
  std::function<Reply()> active_microphone_consumers;
  std::function<Reply()> virtual_display_is_installed;
  std::function<Reply()> virtual_display_is_loaded;
  std::function<Reply()> virtual_display_install;
  std::function<Reply()> virtual_display_uninstall;
  std::function<Reply(std::uint32_t connector_index, std::uint32_t edid)> virtual_display_plug_in;
  std::function<Reply(std::uint32_t connector_index, std::uint32_t edid)> virtual_display_plug_in_offscreen;
  std::function<Reply(std::uint32_t connector_index)> virtual_display_plug_out;
  std::function<Reply()> virtual_display_move_offscreen;
  std::function<Reply(std::uint32_t connector_index, std::uint32_t width, std::uint32_t height, std::uint32_t hz)>
      virtual_display_update_mode;
  std::function<Reply()> virtual_display_start_capture;
  std::function<Reply()> virtual_display_stop_capture;
  std::function<Reply()> virtual_display_get_frame;
  std::function<Reply(const std::string& name)> open_privacy_settings;
};

}  // namespace vemora
