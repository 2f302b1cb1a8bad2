/*
 * Records one PulseAudio source as 48 kHz stereo float and appends the bytes to a caller's vector.
 * `open_async` only starts the connection, while `open` also runs the loop until the stream is
 * ready or has failed; after that `take` empties what has queued up. The stream's state and data
 * advance only while the connection's main loop runs, so the owner has to keep running it between
 * takes.
 */
#include "linux/pulse_record_stream.h"

#include <pulse/proplist.h>

#include "linux/pulse_errors.h"

namespace vemora {

namespace {

// 20 ms, the length of one chunk: half as many packets as with 10 ms fragments.
constexpr std::uint32_t k_fragment_bytes = 960 * 8;

}  // namespace

PulseRecordStream::PulseRecordStream(std::shared_ptr<PulseConnection> connection, std::string name, Options options)
    : connection_(std::move(connection)), name_(std::move(name)), options_(std::move(options)) {}

PulseRecordStream::~PulseRecordStream() {
  if (!stream_) return;
  // The callback goes first, so the state change caused by disconnecting calls nobody.
  // `connection_` is released after this body, so the context is still held here.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  if (pa_stream_get_state(stream_) == PA_STREAM_READY || pa_stream_get_state(stream_) == PA_STREAM_CREATING)
    pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

std::optional<CaptureError> PulseRecordStream::open_async(const std::string& source) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  // The new stream copies the properties, so the list can be freed at once.
  pa_proplist* props = pa_proplist_new();
  if (!options_.media_role.empty()) pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, options_.media_role.c_str());
  stream_ = pa_stream_new_with_proplist(connection_->context(), name_.c_str(), &spec, &map, props);
  pa_proplist_free(props);
  // On this and the later errors `stream_` is left as it is; the destructor releases it.
  if (!stream_) return connection_->error("create record stream");

  // Never moved elsewhere: a device that goes away ends the stream, and the capture loop
  // decides where to go next.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  // Binding to a single sink input has to come before the stream connects.
  if (options_.only_sink_input && pa_stream_set_monitor_stream(stream_, *options_.only_sink_input) < 0)
    return connection_->error("monitor sink input");
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // 960 frames of 2 channels at 4 bytes make 7680 bytes. The maximum length of -1 above leaves
  // that limit to the server.
  attr.fragsize = k_fragment_bytes;
  if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0)
    return connection_->error("record " + source);
  return std::nullopt;
}

std::optional<CaptureError> PulseRecordStream::open(const std::string& source) {
  if (auto e = open_async(source)) return e;
  const std::string what = "record " + source;
  // Failure ends the wait too, so a refused source is reported at once instead of after the 5 s
  // time-out.
  if (auto e = connection_->wait_until([this] { return ready() || failed(); }, PulseConnection::k_timeout, what))
    return e;
  if (failed()) return error(what);
  return std::nullopt;
}

bool PulseRecordStream::ready() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

bool PulseRecordStream::failed() const {
  if (!stream_) return true;
  const auto s = pa_stream_get_state(stream_);
  return s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED;
}

bool PulseRecordStream::readable() const {
  if (!ready()) return false;
  auto n = pa_stream_readable_size(stream_);
  // The error value is the largest `size_t`, so `n > 0` alone would take it for data.
  return n != static_cast<size_t>(-1) && n > 0;
}

std::optional<CaptureError> PulseRecordStream::take(std::vector<std::uint8_t>& out) {
  if (failed()) return error("record");
  // Everything queued at once: each library call costs a system call of its own (its fork check).
  for (;;) {
    const void* data = nullptr;
    size_t n = 0;
    if (pa_stream_peek(stream_, &data, &n) < 0) return error("read");
    if (n == 0) return std::nullopt;
    // Null data with a size is a gap in the recording. Zero bytes are silence in float samples and
    // keep what follows at its right time.
    if (data)
      out.insert(out.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
    else
      out.resize(out.size() + n, 0);
    if (pa_stream_drop(stream_) < 0) return error("read");
  }
}

}  // namespace vemora
