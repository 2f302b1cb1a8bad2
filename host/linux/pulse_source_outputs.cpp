#include "linux/pulse_source_outputs.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/consumers/process_fields.h"

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto k_scan_timeout = std::chrono::seconds(5);

struct Source {
  std::uint32_t index;
  std::string name;
  std::optional<std::string> description;
};

struct SourceOutput {
  std::uint32_t source;
  std::uint32_t client;
  bool corked;
  std::optional<std::uint32_t> pid;
};

struct ScanData {
  std::vector<Source> sources;
  std::vector<SourceOutput> outputs;
  // Process ids by client: native PipeWire recorders (pw-record, browsers) name their process
  // only on their client, not on the stream that pipewire-pulse shows as a source output.
  std::map<std::uint32_t, std::uint32_t> client_pids;
  int pending = 0;
  bool failed = false;
};

std::optional<std::uint32_t> process_id(const pa_proplist* props) {
  const char* text = pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID);
  if (!text) return std::nullopt;
  return parse_process_id(text);
}

// True for an entry of a list; its end (or failure) counts the request as answered.
bool is_entry(ScanData& data, int eol) {
  if (eol < 0) data.failed = true;
  if (eol == 0) return true;
  --data.pending;
  return false;
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* data = static_cast<ScanData*>(userdata);
  if (!is_entry(*data, eol)) return;
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // an output's loopback, not a microphone
  std::optional<std::string> description;
  if (info->description) description = info->description;
  data->sources.push_back({info->index, info->name ? info->name : "", description});
}

void on_source_output(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
  auto* data = static_cast<ScanData*>(userdata);
  if (!is_entry(*data, eol)) return;
  data->outputs.push_back({info->source, info->client, info->corked != 0, process_id(info->proplist)});
}

void on_client(pa_context*, const pa_client_info* info, int eol, void* userdata) {
  auto* data = static_cast<ScanData*>(userdata);
  if (!is_entry(*data, eol)) return;
  if (auto pid = process_id(info->proplist)) data->client_pids[info->index] = *pid;
}

// Runs the loop until `done` holds; false when the server fails or the time is up.
bool run_until(pa_mainloop* loop, Clock::time_point deadline, const std::function<bool()>& done) {
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0 || pa_mainloop_poll(loop) < 0 ||
        pa_mainloop_dispatch(loop) < 0)
      return false;
  }
  return true;
}

std::string failure(pa_context* context, bool timed_out) {
  int code = timed_out ? PA_ERR_TIMEOUT : pa_context_errno(context);
  return std::string("PulseAudio: ") + pa_strerror(code ? code : PA_ERR_UNKNOWN);
}

}  // namespace

MicrophoneEndpointScan PulseMicrophoneSessions::scan() {
  MicrophoneEndpointScan result;
  std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), pa_mainloop_free);
  if (!loop) return {std::string("PulseAudio: ") + pa_strerror(PA_ERR_INTERNAL), {}};
  std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), "Vemora microphone scan"), pa_context_unref);
  if (!context) return {std::string("PulseAudio: ") + pa_strerror(PA_ERR_INTERNAL), {}};

  const auto deadline = Clock::now() + k_scan_timeout;
  auto* ctx = context.get();
  if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return {failure(ctx, false), {}};
  bool ready = run_until(loop.get(), deadline, [ctx] {
    auto state = pa_context_get_state(ctx);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!ready || pa_context_get_state(ctx) != PA_CONTEXT_READY) {
    result.error = failure(ctx, !ready);
    pa_context_disconnect(ctx);
    return result;
  }

  ScanData data;
  pa_operation* ops[3] = {pa_context_get_source_info_list(ctx, on_source, &data),
                          pa_context_get_source_output_info_list(ctx, on_source_output, &data),
                          pa_context_get_client_info_list(ctx, on_client, &data)};
  bool requested = true;
  for (auto* op : ops) {
    if (op)
      ++data.pending;
    else
      requested = false;
  }
  bool answered = requested && run_until(loop.get(), deadline, [&data] { return data.pending == 0; });
  for (auto* op : ops)
    if (op) {
      if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
  if (!answered || data.failed) {
    result.error = failure(ctx, !answered && requested);
    pa_context_disconnect(ctx);
    return result;
  }
  pa_context_disconnect(ctx);

  for (auto& out : data.outputs)
    if (!out.pid)
      if (auto it = data.client_pids.find(out.client); it != data.client_pids.end()) out.pid = it->second;
  for (const auto& source : data.sources) {
    std::vector<std::optional<MicrophoneSession>> sessions;
    for (const auto& out : data.outputs)
      if (out.source == source.index)
        sessions.push_back(
            MicrophoneSession{out.corked ? MicrophoneSessionState::Inactive : MicrophoneSessionState::Active, out.pid});
    result.endpoints.push_back(MicrophoneEndpoint{source.name, source.description, std::move(sessions)});
  }
  return result;
}

}  // namespace vemora
