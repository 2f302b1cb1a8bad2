#pragma once
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// Names of what the stand-in adds to the PulseAudio server.
struct VirtualSourceNames {
  std::string sink = "vemora_vmic_sink";
  std::string source = "vemora_vmic";
  std::string source_description = "Vemora Virtual Microphone";
};

// The virtual microphone on a PulseAudio server: a null sink, a remap source on its monitor
// and a playback stream into the sink that plays the ring in real time. The ring is read (and
// `read_pos` advanced) only while some program records from the source.
class PulseVirtualSource {
 public:
  // `on_ready` runs once everything is in place; `on_end` when the source is gone, with the
  // failure text (empty after stop()).
  PulseVirtualSource(pa_mainloop_api* api, VmicRingView ring, VirtualSourceNames names,
                     std::function<void()> on_ready, std::function<void(const std::string&)> on_end);
  ~PulseVirtualSource();

  void start();
  // Removes the stream and both modules, then calls `on_end` with an empty text.
  void stop();

 private:
  static void on_context_state(pa_context* c, void* self);
  static void on_sink_loaded(pa_context* c, std::uint32_t index, void* self);
  static void on_source_loaded(pa_context* c, std::uint32_t index, void* self);
  static void on_source_info(pa_context* c, const pa_source_info* info, int eol, void* self);
  static void on_stream_state(pa_stream* s, void* self);
  static void on_stream_write(pa_stream* s, std::size_t nbytes, void* self);
  static void on_event(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self);
  static void on_source_output(pa_context* c, const pa_source_output_info* info, int eol, void* self);
  static void on_unloaded(pa_context* c, int success, void* self);

  void fail(const std::string& step);
  void connect_stream();
  void count_consumers();
  void unload_next();

  pa_mainloop_api* api_;
  VmicRingView ring_;
  VirtualSourceNames names_;
  std::function<void()> on_ready_;
  std::function<void(const std::string&)> on_end_;

  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::uint32_t sink_module_ = PA_INVALID_INDEX;
  std::uint32_t source_module_ = PA_INVALID_INDEX;
  std::uint32_t source_index_ = PA_INVALID_INDEX;
  bool ended_ = false;
  std::string end_error_;  // why the source ends, once it does
  bool stopping_ = false;

  // Recorders on our source, counted afresh after each change. The server answers list
  // requests one after the other, so one running tally serves them all.
  unsigned consumers_seen_ = 0;
  bool consuming_ = false;
};

}  // namespace vemora
