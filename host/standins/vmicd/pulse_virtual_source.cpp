#include "standins/vmicd/pulse_virtual_source.h"

#include <cstdio>
#include <span>

#include "core/vmic/vmic_ring_playback.h"

namespace vemora {

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr std::uint32_t k_frame_bytes = 4;
// 20 ms in the server's buffer keeps the source close behind the ring.
constexpr std::uint32_t k_target_bytes = k_rate / 50 * k_frame_bytes;
constexpr std::uint32_t k_request_bytes = k_rate / 200 * k_frame_bytes;

PulseVirtualSource* self_of(void* p) { return static_cast<PulseVirtualSource*>(p); }

}  // namespace

PulseVirtualSource::PulseVirtualSource(pa_mainloop_api* api, VmicRingView ring, VirtualSourceNames names,
                                       std::function<void()> on_ready, std::function<void(const std::string&)> on_end)
    : api_(api), ring_(ring), names_(std::move(names)), on_ready_(std::move(on_ready)), on_end_(std::move(on_end)) {}

PulseVirtualSource::~PulseVirtualSource() {
  if (stream_) pa_stream_unref(stream_);
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
}

void PulseVirtualSource::start() {
  context_ = pa_context_new(api_, "Vemora virtual microphone");
  if (!context_) {
    ended_ = true;
    on_end_("create PulseAudio context failed");
    return;
  }
  pa_context_set_state_callback(context_, on_context_state, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) fail("connect to PulseAudio");
}

// Takes away what was already added (while the server still answers), then ends.
void PulseVirtualSource::fail(const std::string& step) {
  if (ended_) return;
  std::string error = step + ": " + pa_strerror(pa_context_errno(context_));
  if (stopping_ || pa_context_get_state(context_) != PA_CONTEXT_READY) {
    ended_ = true;
    on_end_(error);
    return;
  }
  end_error_ = error;
  stop();
}

void PulseVirtualSource::on_context_state(pa_context* c, void* p) {
  auto* self = self_of(p);
  switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
      std::string args = "sink_name=" + self->names_.sink +
                         " format=float32le rate=48000 channels=1 channel_map=mono"
                         " sink_properties='device.description=\"" + self->names_.source_description + " feed\"'";
      pa_operation_unref(pa_context_load_module(c, "module-null-sink", args.c_str(), on_sink_loaded, p));
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      self->fail("PulseAudio connection");
      break;
    default:
      break;
  }
}

void PulseVirtualSource::on_sink_loaded(pa_context* c, std::uint32_t index, void* p) {
  auto* self = self_of(p);
  if (index == PA_INVALID_INDEX) return self->fail("load module-null-sink " + self->names_.sink);
  self->sink_module_ = index;
  std::string args = "source_name=" + self->names_.source + " master=" + self->names_.sink +
                     ".monitor channels=1 channel_map=mono"
                     " source_properties='device.description=\"" + self->names_.source_description + "\"'";
  pa_operation_unref(pa_context_load_module(c, "module-remap-source", args.c_str(), on_source_loaded, p));
}

void PulseVirtualSource::on_source_loaded(pa_context* c, std::uint32_t index, void* p) {
  auto* self = self_of(p);
  if (index == PA_INVALID_INDEX) return self->fail("load module-remap-source " + self->names_.source);
  self->source_module_ = index;
  pa_operation_unref(pa_context_get_source_info_by_name(c, self->names_.source.c_str(), on_source_info, p));
}

void PulseVirtualSource::on_source_info(pa_context* c, const pa_source_info* info, int eol, void* p) {
  auto* self = self_of(p);
  if (eol < 0) return self->fail("find source " + self->names_.source);
  if (eol > 0) return;
  self->source_index_ = info->index;
  pa_context_set_subscribe_callback(c, on_event, p);
  pa_operation_unref(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT, nullptr, nullptr));
  self->connect_stream();
}

void PulseVirtualSource::connect_stream() {
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, k_rate, 1};
  pa_channel_map map;
  pa_channel_map_init_mono(&map);
  stream_ = pa_stream_new(context_, "Vemora virtual microphone feed", &spec, &map);
  if (!stream_) return fail("create playback stream");
  pa_stream_set_state_callback(stream_, on_stream_state, this);
  pa_stream_set_write_callback(stream_, on_stream_write, this);
  pa_buffer_attr attr{static_cast<std::uint32_t>(-1), k_target_bytes, static_cast<std::uint32_t>(-1), k_request_bytes,
                      static_cast<std::uint32_t>(-1)};
  if (pa_stream_connect_playback(stream_, names_.sink.c_str(), &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
    fail("connect playback stream");
}

void PulseVirtualSource::on_stream_state(pa_stream* s, void* p) {
  auto* self = self_of(p);
  switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
      self->count_consumers();
      self->on_ready_();
      break;
    case PA_STREAM_FAILED:
      self->fail("playback stream");
      break;
    default:
      break;
  }
}

void PulseVirtualSource::on_stream_write(pa_stream* s, std::size_t nbytes, void* p) {
  auto* self = self_of(p);
  void* data = nullptr;
  if (pa_stream_begin_write(s, &data, &nbytes) < 0 || !data) return self->fail("write playback stream");
  std::span<float> out(static_cast<float*>(data), nbytes / k_frame_bytes);
  if (self->consuming_) {
    play_vmic_ring(self->ring_, out);
  } else {
    std::fill(out.begin(), out.end(), 0.0f);
  }
  pa_stream_write(s, data, out.size() * k_frame_bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseVirtualSource::on_event(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* p) {
  self_of(p)->count_consumers();
}

void PulseVirtualSource::count_consumers() {
  if (stopping_) return;
  pa_operation_unref(pa_context_get_source_output_info_list(context_, on_source_output, this));
}

void PulseVirtualSource::on_source_output(pa_context*, const pa_source_output_info* info, int eol, void* p) {
  auto* self = self_of(p);
  if (eol == 0) {
    if (info->source == self->source_index_ && !info->corked) ++self->consumers_seen_;
    return;
  }
  bool consuming = eol > 0 && self->consumers_seen_ > 0;
  self->consumers_seen_ = 0;
  if (consuming != self->consuming_)
    std::fprintf(stderr, "[vemora-vmicd] %s\n", consuming ? "a program records: reading the ring" : "nobody records");
  self->consuming_ = consuming;
}

void PulseVirtualSource::stop() {
  if (ended_ || stopping_) return;
  stopping_ = true;
  consuming_ = false;
  if (stream_ && pa_stream_get_state(stream_) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(stream_);
  unload_next();
}

// The source first, then the sink it records.
void PulseVirtualSource::unload_next() {
  std::uint32_t* module = source_module_ != PA_INVALID_INDEX ? &source_module_
                          : sink_module_ != PA_INVALID_INDEX ? &sink_module_
                                                             : nullptr;
  if (!module) {
    ended_ = true;
    on_end_(end_error_);
    return;
  }
  std::uint32_t index = *module;
  *module = PA_INVALID_INDEX;
  pa_operation* op = pa_context_unload_module(context_, index, on_unloaded, this);
  if (op) {
    pa_operation_unref(op);
  } else {
    unload_next();
  }
}

void PulseVirtualSource::on_unloaded(pa_context*, int, void* p) { self_of(p)->unload_next(); }

}  // namespace vemora
