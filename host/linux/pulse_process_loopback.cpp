#include "linux/pulse_process_loopback.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <pulse/proplist.h>

namespace vemora {

namespace {

constexpr std::size_t k_prebuffer_frames = 2400;  // 50 ms of delivery jitter
// After a stall of the capture thread the clock owes as much as the queues may hold, so the
// burst that follows uses up what arrived meanwhile; only a stall beyond 1 s loses sound.
constexpr std::size_t k_max_queue_frames = 48000;
constexpr std::uint64_t k_max_backlog_frames = k_max_queue_frames;
// Hand out whole 20 ms chunks, waking once a capture period (what the monitors sent meanwhile is
// taken in one go).
constexpr std::uint64_t k_packet_frames = 960;

std::optional<std::uint32_t> process_id(const pa_sink_input_info& info) {
  const char* pid = info.proplist ? pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
  if (!pid) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(pid, pid + std::strlen(pid), value);
  if (ec != std::errc() || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

PulseProcessLoopback::PulseProcessLoopback(std::shared_ptr<PulseConnection> connection, ProcessTable& processes,
                                           std::uint32_t excluded_pid)
    : connection_(std::move(connection)),
      processes_(processes),
      excluded_pid_(excluded_pid),
      mixer_(k_prebuffer_frames, k_max_queue_frames) {}

PulseProcessLoopback::~PulseProcessLoopback() { stop(); }

void PulseProcessLoopback::track(pa_operation* op) {
  if (op) pending_.push_back(op);
}

std::optional<CaptureError> PulseProcessLoopback::start(bool) {
  pa_context* c = connection_->context();
  pa_context_set_subscribe_callback(c, on_event, this);
  auto* op = pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
  if (auto e = connection_->complete(op, "subscribe to sink inputs")) return e;
  // Every input that plays now; those that start later arrive as events.
  op = pa_context_get_sink_input_info_list(c, on_sink_input, this);
  if (auto e = connection_->complete(op, "list sink inputs")) return e;
  pacer_.emplace(std::chrono::steady_clock::now(), k_max_backlog_frames);
  return std::nullopt;
}

void PulseProcessLoopback::on_event(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  auto* me = static_cast<PulseProcessLoopback*>(self);
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
  if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE)
    me->forget(index);
  else
    me->look_at(index);  // new, or changed (it may have moved to another sink)
}

void PulseProcessLoopback::look_at(std::uint32_t sink_input) {
  if (ours_.count(sink_input)) return;
  track(pa_context_get_sink_input_info(connection_->context(), sink_input, on_sink_input, this));
}

void PulseProcessLoopback::on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
  if (eol == 0 && info) static_cast<PulseProcessLoopback*>(self)->consider(*info);
}

bool PulseProcessLoopback::excluded(const pa_sink_input_info& info) {
  auto pid = process_id(info);
  if (!pid) return false;  // no process of ours plays without telling PulseAudio its id
  // Taken afresh: the web engine starts its children when it likes.
  auto tree = process_tree(processes_.snapshot(), excluded_pid_);
  return std::find(tree.begin(), tree.end(), *pid) != tree.end();
}

void PulseProcessLoopback::consider(const pa_sink_input_info& info) {
  auto it = monitors_.find(info.index);
  if (it != monitors_.end() && it->second.sink == info.sink && !it->second.stream->failed()) return;
  if (it == monitors_.end() && excluded(info)) {
    ours_.insert(info.index);
    return;
  }
  forget(info.index);
  waiting_for_sink_.emplace(info.sink, info.index);
  track(pa_context_get_sink_info_by_index(connection_->context(), info.sink, on_sink, this));
}

void PulseProcessLoopback::on_sink(pa_context*, const pa_sink_info* info, int eol, void* self) {
  auto* me = static_cast<PulseProcessLoopback*>(self);
  if (eol != 0 || !info) return;
  auto [first, last] = me->waiting_for_sink_.equal_range(info->index);
  std::vector<std::uint32_t> inputs;
  for (auto it = first; it != last; ++it) inputs.push_back(it->second);
  me->waiting_for_sink_.erase(first, last);
  for (std::uint32_t sink_input : inputs) {
    if (me->monitors_.count(sink_input)) continue;
    Monitor m{info->index, std::make_unique<PulseRecordStream>(me->connection_, "Vemora computer sound",
                                                                PulseRecordStream::Options{"", sink_input})};
    // A stream that cannot be made is skipped; its input is looked at again when it changes.
    if (m.stream->open_async(std::to_string(info->monitor_source))) continue;
    me->monitors_[sink_input] = std::move(m);
  }
}

void PulseProcessLoopback::forget(std::uint32_t sink_input) {
  ours_.erase(sink_input);
  monitors_.erase(sink_input);
  mixer_.remove(sink_input);
}

void PulseProcessLoopback::drain() {
  for (auto it = monitors_.begin(); it != monitors_.end();) {
    Monitor& m = it->second;
    if (m.stream->ready()) {
      scratch_.clear();
      if (!m.stream->take(scratch_) && !scratch_.empty()) mixer_.push(it->first, scratch_);
    }
    if (m.stream->failed()) {  // its input ended or moved; a change event brings it back
      mixer_.remove(it->first);
      it = monitors_.erase(it);
    } else {
      ++it;
    }
  }
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [](pa_operation* op) {
                                  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) return false;
                                  pa_operation_unref(op);
                                  return true;
                                }),
                 pending_.end());
}

bool PulseProcessLoopback::wait_for_audio(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    drain();
    auto now = std::chrono::steady_clock::now();
    if (connection_->failed() || pacer_->due(now) >= k_packet_frames) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left <= std::chrono::milliseconds(0)) return false;
    connection_->settle(std::min(left, std::chrono::milliseconds(PulseConnection::k_capture_period)));
  }
}

std::optional<CaptureError> PulseProcessLoopback::take_packet(std::vector<std::uint8_t>& fifo) {
  if (connection_->failed()) return connection_->error("PulseAudio connection");
  drain();
  auto due = pacer_->due(std::chrono::steady_clock::now());
  if (due == 0) return std::nullopt;
  mixer_.mix(static_cast<std::size_t>(due), fifo);
  pacer_->sent(due);
  return std::nullopt;
}

void PulseProcessLoopback::stop() {
  pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
  for (auto* op : pending_) {
    pa_operation_cancel(op);
    pa_operation_unref(op);
  }
  pending_.clear();
  monitors_.clear();
}

}  // namespace vemora
