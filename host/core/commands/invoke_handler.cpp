#include "core/commands/invoke_handler.h"

#include <exception>
#include <memory>

namespace vemora {

namespace {

template <typename Body, typename... Args>
Reply call_body(const Body& body, std::string_view name, Args&&... args) {
  if (!body) return not_available(name);
  return body(std::forward<Args>(args)...);
}

OptString header(const CommandCall& call, const std::string& name) {
  auto it = call.headers.find(name);
  if (it == call.headers.end()) return std::nullopt;
  return it->second;
}

using R = const ArgReader&;
using C = const CommandCall&;
using B = const CommandBodies&;
constexpr auto Ui = CommandRuns::Ui;
constexpr auto Async = CommandRuns::Async;

std::vector<CommandSpec> make_table() {
  return {
      {"get_cursor_position", Ui, [](R, C, B b) { return call_body(b.get_cursor_position, "get_cursor_position"); }},
      {"set_window_geometry", Ui,
       [](R a, C c, B b) {
         auto x = a.i32("x");
         auto y = a.i32("y");
         auto width = a.i32("width");
         auto height = a.i32("height");
         return call_body(b.set_window_geometry, "set_window_geometry", c.window_label, x, y, width, height);
       }},
      {"get_app_channel", Ui, [](R, C, B b) { return call_body(b.get_app_channel, "get_app_channel"); }},
      {"begin_external_auth", Ui,
       [](R a, C, B b) { return call_body(b.begin_external_auth, "begin_external_auth", a.string("baseUrl")); }},
      {"open_external_url", Ui,
       [](R a, C, B b) { return call_body(b.open_external_url, "open_external_url", a.string("url")); }},
      {"list_audio_devices", Async, [](R, C, B b) { return call_body(b.list_audio_devices, "list_audio_devices"); }},
      {"start_audio_capture", Async,
       [](R a, C, B b) {
         auto mode = a.string("mode");
         auto device_id = a.optional_string("deviceId");
         auto source = a.optional_string("source");
         return call_body(b.start_audio_capture, "start_audio_capture", mode, device_id, source);
       }},
      {"stop_audio_capture", Async,
       [](R a, C, B b) {
         auto source = a.optional_string("source");
         return call_body(b.stop_audio_capture, "stop_audio_capture", source);
       }},
      {"wav_dump_start", Async,
       [](R a, C, B b) {
         auto stream_id = a.string("streamId");
         auto file_name = a.string("fileName");
         auto sample_rate = a.u32("sampleRate");
         return call_body(b.wav_dump_start, "wav_dump_start", stream_id, file_name, sample_rate);
       }},
      {"wav_dump_write", Async,
       [](R, C c, B b) {
         return call_body(b.wav_dump_write, "wav_dump_write", c.payload, header(c, "stream-id"));
       }},
      {"wav_dump_stop", Async,
       [](R a, C, B b) {
         return call_body(b.wav_dump_stop, "wav_dump_stop", a.string("streamId"));
       }},
      {"virtual_mic_start", Ui,
       [](R, C, B b) { return call_body(b.virtual_mic_start, "virtual_mic_start"); }},
      {"virtual_mic_stop", Ui,
       [](R, C, B b) { return call_body(b.virtual_mic_stop, "virtual_mic_stop"); }},
      {"virtual_mic_write", Ui,
       [](R a, C, B b) {
         return call_body(b.virtual_mic_write, "virtual_mic_write", a.string("samplesB64"));
       }},
      {"virtual_mic_is_installed", Ui,
       [](R, C, B b) { return call_body(b.virtual_mic_is_installed, "virtual_mic_is_installed"); }},
      {"virtual_mic_is_loaded", Async,
       [](R, C, B b) { return call_body(b.virtual_mic_is_loaded, "virtual_mic_is_loaded"); }},
      {"virtual_mic_install", Async,
       [](R, C, B b) { return call_body(b.virtual_mic_install, "virtual_mic_install"); }},
      {"virtual_mic_uninstall", Async,
       [](R, C, B b) {
         return call_body(b.virtual_mic_uninstall, "virtual_mic_uninstall");
       }},
      {"virtual_mic_diagnose", Async,
       [](R, C, B b) { return call_body(b.virtual_mic_diagnose, "virtual_mic_diagnose"); }},
      {"virtual_mic_consumer_pos", Ui,
       [](R, C, B b) { return call_body(b.virtual_mic_consumer_pos, "virtual_mic_consumer_pos"); }},
      {"virtual_mic_consumer_apps", Async,
       [](R, C, B b) { return call_body(b.virtual_mic_consumer_apps, "virtual_mic_consumer_apps"); }},
      {"active_microphone_consumers", Async,
       [](R, C, B b) { return call_body(b.active_microphone_consumers, "active_microphone_consumers"); }},
      {"virtual_display_is_installed", Ui,
       [](R, C, B b) { return call_body(b.virtual_display_is_installed, "virtual_display_is_installed"); }},
      {"virtual_display_is_loaded", Ui,
       [](R, C, B b) { return call_body(b.virtual_display_is_loaded, "virtual_display_is_loaded"); }},
      {"virtual_display_install", Ui,
       [](R, C, B b) { return call_body(b.virtual_display_install, "virtual_display_install"); }},
      {"virtual_display_uninstall", Ui,
       [](R, C, B b) { return call_body(b.virtual_display_uninstall, "virtual_display_uninstall"); }},
      {"virtual_display_plug_in", Ui,
       [](R a, C, B b) {
         auto connector = a.u32("connectorIndex");
         auto edid = a.u32("edid");
         return call_body(b.virtual_display_plug_in, "virtual_display_plug_in", connector, edid);
       }},
      {"virtual_display_plug_in_offscreen", Ui,
       [](R a, C, B b) {
         auto connector = a.u32("connectorIndex");
         auto edid = a.u32("edid");
         return call_body(b.virtual_display_plug_in_offscreen, "virtual_display_plug_in_offscreen", connector, edid);
       }},
      {"virtual_display_plug_out", Ui,
       [](R a, C, B b) {
         return call_body(b.virtual_display_plug_out, "virtual_display_plug_out", a.u32("connectorIndex"));
       }},
      {"virtual_display_move_offscreen", Ui,
       [](R, C, B b) { return call_body(b.virtual_display_move_offscreen, "virtual_display_move_offscreen"); }},
      {"virtual_display_update_mode", Ui,
       [](R a, C, B b) {
         auto connector = a.u32("connectorIndex");
         auto width = a.u32("width");
         auto height = a.u32("height");
         auto hz = a.u32("hz");
         return call_body(b.virtual_display_update_mode, "virtual_display_update_mode", connector, width, height, hz);
       }},
      {"virtual_display_start_capture", Ui,
       [](R, C, B b) {
         return call_body(b.virtual_display_start_capture, "virtual_display_start_capture");
       }},
      {"virtual_display_stop_capture", Ui,
       [](R, C, B b) {
         return call_body(b.virtual_display_stop_capture, "virtual_display_stop_capture");
       }},
      {"virtual_display_get_frame", Ui,
       [](R, C, B b) { return call_body(b.virtual_display_get_frame, "virtual_display_get_frame"); }},
      {"open_privacy_settings", Ui,
       [](R a, C, B b) { return call_body(b.open_privacy_settings, "open_privacy_settings", a.string("name")); }},
  };
}

Reply run_spec(const CommandSpec& spec, const CommandCall& call, const CommandBodies& bodies) {
  try {
    ArgReader args(std::string(spec.name), call);
    return spec.invoke(args, call, bodies);
  } catch (const ArgumentError& e) {
    return Reply::error(e.what());
  } catch (const std::exception& e) {
    // An async call has no caller above it to answer for it, and its page would wait for ever.
    return Reply::error("Command " + std::string(spec.name) + " failed: " + e.what());
  }
}

}  // namespace

Reply not_available(std::string_view command) {
  return Reply::error("command " + std::string(command) + " is not available in this build");
}

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = make_table();
  return table;
}

bool CommandDispatcher::invoke_handler(CommandCall call) {
  for (const auto& spec : command_table()) {
    if (spec.name != call.command) continue;
    if (spec.runs == CommandRuns::Ui) {
      auto reply = run_spec(spec, call, bodies_);
      call.respond(std::move(reply));
    } else {
      auto shared = std::make_shared<CommandCall>(std::move(call));
      try {
        runtime_.spawn([this, &spec, shared] { shared->respond(run_spec(spec, *shared, bodies_)); });
      } catch (const std::exception& e) {
        shared->respond(Reply::error(e.what()));
      }
    }
    return true;
  }
  return false;
}

}  // namespace vemora
