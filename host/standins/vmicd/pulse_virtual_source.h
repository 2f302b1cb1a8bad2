#pragma once
// libpulse itself, not linux/pulse/: the stand-in runs on libpulse's event loop, which the wrapper does not offer.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/frame_pacer.h"
#include "core/runtime/throttled_tally.h"
#include "core/vmic/vmic_ring.h"

namespace vemora {

// Names of what the stand-in adds to the sound server.
struct VirtualSourceNames {
  std::string ring;  // the ring's object name, which marks the source as ours
  std::string source = "vemora_vmic";
  std::string source_description = "Vemora Virtual Microphone";
};

// The virtual microphone on a PulseAudio (or pipewire-pulse) server: a pipe-fed source
// (module-pipe-source) and nothing else, so other programs see an input only and no sound of
// it passes through a sink, where computer-sound capture would take it in. The ring is read
// (and `read_pos` advanced) in real time only while some program records from the source.
class RingObject;

class PulseVirtualSource {
 public:
  // `on_ready` runs once everything is in place; `on_end` when the source is gone, with the
  // failure text (empty after stop()).
  PulseVirtualSource(pa_mainloop_api* api, RingObject& ring, VirtualSourceNames names,
                     std::function<void()> on_ready, std::function<void(const std::string&)> on_end);
  ~PulseVirtualSource();

  void start();
  // Closes the pipe, removes the module and the pipe's folder, then calls `on_end` with an
  // empty text.
  void stop();
  bool ended() const { return ended_; }
  // Whether it ended because the connection to the server was lost (or never made).
  bool server_lost() const { return server_lost_; }
  // The source's name on the server, once it is up.
  const std::string& source_name() const { return source_name_; }

 private:
  static void on_context_state(pa_context* c, void* self);
  static void on_server_info(pa_context* c, const pa_server_info* info, void* self);
  static void on_module(pa_context* c, const pa_module_info* info, int eol, void* self);
  static void on_source_loaded(pa_context* c, std::uint32_t index, void* self);
  static void on_source_info(pa_context* c, const pa_source_info* info, int eol, void* self);
  static void on_event(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self);
  static void on_source_output(pa_context* c, const pa_source_output_info* info, int eol, void* self);
  static void on_unloaded(pa_context* c, int success, void* self);
  static void on_tick(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
  static void on_lookup_due(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
  static void on_name_check(pa_context* c, const pa_source_info* info, int eol, void* self);
  static void on_name_check_due(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);

  // `step` failed on the server: ends with its error.
  void fail(const std::string& step);
  void end_with(const std::string& error);
  bool make_pipe_folder();
  bool open_pipe();
  void look_up_source();
  void load_when_name_free();
  void load_source();
  std::string ring_mark() const;
  void count_consumers();
  void set_consuming(bool consuming);
  void feed();
  void report_held_back(std::optional<ThrottledTally::Report> report);
  void finish();

  pa_mainloop_api* api_;
  RingObject& ring_;
  VirtualSourceNames names_;
  std::function<void()> on_ready_;
  std::function<void(const std::string&)> on_end_;

  pa_context* context_ = nullptr;
  std::uint32_t source_module_ = PA_INVALID_INDEX;
  std::uint32_t source_index_ = PA_INVALID_INDEX;
  std::string source_name_;
  std::string folder_;  // private (0700): the server makes the pipe in it world-writable
  std::string pipe_path_;
  int pipe_fd_ = -1;
  int pipe_bytes_ = 0;
  pa_time_event* tick_ = nullptr;
  pa_time_event* lookup_ = nullptr;
  int lookups_left_;
  int name_checks_left_ = 40;
  bool name_taken_ = false;
  bool ended_ = false;
  std::string end_error_;  // why the source ends, once it does
  bool stopping_ = false;
  bool server_lost_ = false;

  // Recorders on our source, counted afresh after each change. The server answers list
  // requests one after the other, so one running tally serves them all.
  unsigned consumers_seen_ = 0;
  bool consuming_ = false;
  // Whether the server takes from the pipe on a clock of its own (PipeWire).
  bool paced_by_pipe_ = false;
  // Real-time pacing while consuming.
  std::optional<FramePacer> pacer_;
  std::optional<std::chrono::steady_clock::time_point> last_tick_;
  // Ticks held back, at most one line a second: a busy machine may hold back many, and the log
  // has to last the session.
  ThrottledTally held_back_{std::chrono::seconds(1)};
  std::vector<float> block_;
};

}  // namespace vemora
