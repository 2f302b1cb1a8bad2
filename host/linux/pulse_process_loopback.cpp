#include "linux/pulse_process_loopback.h"

#include <algorithm>
#include <charconv>
#include <string>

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

std::optional<std::uint32_t> process_id(const PulseSinkInput& info) {
  if (!info.process_id) return std::nullopt;
  const std::string& pid = *info.process_id;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
  if (ec != std::errc() || end != pid.data() + pid.size()) return std::nullopt;
  return value;
}

}  // namespace

PulseProcessLoopback::PulseProcessLoopback(std::shared_ptr<PulseConnection> connection, ProcessTable& processes,
                                           std::uint32_t excluded_pid)
    : connection_(std::move(connection)),
      processes_(processes),
      excluded_pid_(excluded_pid),
      watch_(connection_, {[this](std::uint32_t sink_input) { look_at(sink_input); },
                           [this](std::uint32_t sink_input) { forget(sink_input); },
                           [this](const PulseSinkInput& info) { consider(info); },
                           [this](std::uint32_t sink, std::uint32_t monitor) { record(sink, monitor); }}),
      mixer_(k_prebuffer_frames, k_max_queue_frames) {}

PulseProcessLoopback::~PulseProcessLoopback() { stop(); }

std::optional<CaptureError> PulseProcessLoopback::start(bool) {
  if (auto e = watch_.start()) return e;
  pacer_.emplace(std::chrono::steady_clock::now(), k_max_backlog_frames);
  return std::nullopt;
}

void PulseProcessLoopback::look_at(std::uint32_t sink_input) {
  if (ours_.count(sink_input)) return;
  watch_.look_up(sink_input);
}

bool PulseProcessLoopback::excluded(const PulseSinkInput& info) {
  auto pid = process_id(info);
  if (!pid) return false;  // no process of ours plays without telling PulseAudio its id
  // Taken afresh: the web engine starts its children when it likes.
  auto tree = process_tree(processes_.snapshot(), excluded_pid_);
  return std::find(tree.begin(), tree.end(), *pid) != tree.end();
}

void PulseProcessLoopback::consider(const PulseSinkInput& info) {
  auto it = monitors_.find(info.index);
  if (it != monitors_.end() && it->second.sink == info.sink && !it->second.stream->failed()) return;
  if (it == monitors_.end() && excluded(info)) {
    ours_.insert(info.index);
    return;
  }
  forget(info.index);
  waiting_for_sink_.emplace(info.sink, info.index);
  watch_.look_up_sink(info.sink);
}

void PulseProcessLoopback::record(std::uint32_t sink, std::uint32_t monitor_source) {
  auto [first, last] = waiting_for_sink_.equal_range(sink);
  std::vector<std::uint32_t> inputs;
  for (auto it = first; it != last; ++it) inputs.push_back(it->second);
  waiting_for_sink_.erase(first, last);
  for (std::uint32_t sink_input : inputs) {
    if (monitors_.count(sink_input)) continue;
    Monitor m{sink, std::make_unique<PulseRecordStream>(connection_, "Vemora computer sound",
                                                        PulseRecordStream::Options{"", sink_input})};
    // A stream that cannot be made is skipped; its input is looked at again when it changes.
    if (m.stream->open_async(std::to_string(monitor_source))) continue;
    monitors_[sink_input] = std::move(m);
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
  watch_.release_answered();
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
  watch_.stop();
  monitors_.clear();
}

}  // namespace vemora
