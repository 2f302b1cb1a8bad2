/*
 * Records 48 kHz stereo float audio from one source into a byte vector. open_async() builds the
 * stream and asks the server to connect it, open() also waits for the result, and take() then
 * empties libpulse's queue. State changes and audio arrive only while the shared connection's loop
 * is being run, so readable() changes only between such runs. One of the two opening calls has to
 * come before take().
 */
#include "linux/pulse/record_stream.h"

#include <pulse/proplist.h>
#include <pulse/stream.h>

#include "linux/pulse/native.h"

namespace vemora {

namespace {

// 20 ms, the length of one chunk: half as many packets as with 10 ms fragments.
constexpr std::uint32_t k_fragment_bytes = 960 * 8;

}  // namespace

struct PulseRecordStream::Native {
  explicit Native(pa_stream* s) : stream(s) {}
  ~Native() {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    // A stream whose connect call was never made or has already failed has nothing to disconnect
    // and only gives up its reference.
    if (pa_stream_get_state(stream) == PA_STREAM_READY || pa_stream_get_state(stream) == PA_STREAM_CREATING)
      pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  pa_stream* const stream;
};

PulseRecordStream::PulseRecordStream(std::shared_ptr<PulseConnection> connection, std::string name, Options options)
    : connection_(std::move(connection)), name_(std::move(name)), options_(std::move(options)) {}

// native_ is declared after connection_, so the stream is destroyed first, while its context and
// loop still exist.
PulseRecordStream::~PulseRecordStream() = default;

std::optional<CaptureError> PulseRecordStream::open_async(const std::string& source) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  pa_proplist* props = pa_proplist_new();
  if (!options_.media_role.empty()) pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, options_.media_role.c_str());
  pa_stream* stream = pa_stream_new_with_proplist(context_of(*connection_), name_.c_str(), &spec, &map, props);
  pa_proplist_free(props);
  if (!stream) return connection_->error("create record stream");
  // Owned before the steps below, so a failure in them still leaves the stream to be released by
  // native_.
  native_ = std::make_unique<Native>(stream);

  // Never moved elsewhere: a device that goes away ends the stream, and the capture loop
  // decides where to go next.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  // libpulse accepts this only before the stream is connected, so it has to stay above
  // pa_stream_connect_record.
  if (options_.only_sink_input && pa_stream_set_monitor_stream(stream, *options_.only_sink_input) < 0)
    return connection_->error("monitor sink input");
  pa_buffer_attr attr{};
  // The value -1 leaves the buffer's upper limit to the server.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // 960 frames of 8 bytes (two 4-byte floats) are 7680 bytes, and 960 / 48000 s is 20 ms.
  attr.fragsize = k_fragment_bytes;
  if (pa_stream_connect_record(stream, source.c_str(), &attr, flags) < 0) return connection_->error("record " + source);
  return std::nullopt;
}

std::optional<CaptureError> PulseRecordStream::open(const std::string& source) {
  if (auto e = open_async(source)) return e;
  const std::string what = "record " + source;
  // failed() is part of the condition so that a refused stream ends the wait at once instead of
  // using up the timeout; the check below then tells the two ends apart.
  if (auto e = connection_->wait_until([this] { return ready() || failed(); }, PulseConnection::k_timeout, what))
    return e;
  if (failed()) return error(what);
  return std::nullopt;
}

bool PulseRecordStream::ready() const { return native_ && pa_stream_get_state(native_->stream) == PA_STREAM_READY; }

bool PulseRecordStream::failed() const {
  // A stream that was never opened, or could not be created, counts as failed.
  if (!native_) return true;
  const auto s = pa_stream_get_state(native_->stream);
  return s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED;
}

bool PulseRecordStream::readable() const {
  if (!ready()) return false;
  auto n = pa_stream_readable_size(native_->stream);
  // libpulse returns (size_t)-1 for an error, which would otherwise pass as a huge amount of data.
  return n != static_cast<size_t>(-1) && n > 0;
}

std::optional<CaptureError> PulseRecordStream::take(std::vector<std::uint8_t>& out) {
  // Also covers a null native_, for which failed() is true, so the peek below has a stream to work
  // on.
  if (failed()) return error("record");
  // Everything queued at once: each library call costs a system call of its own (its fork check).
  for (;;) {
    const void* data = nullptr;
    size_t n = 0;
    if (pa_stream_peek(native_->stream, &data, &n) < 0) return error("read");
    if (n == 0) return std::nullopt;
    // No data but a size above 0 is a hole. A hole of 7680 bytes adds 7680 zero bytes, 20 ms of
    // silence, so later audio keeps its place in time.
    if (data)
      out.insert(out.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
    else
      out.resize(out.size() + n, 0);
    // Peek returns the same fragment until it is dropped. With an empty queue there is nothing to
    // drop, hence the return above.
    if (pa_stream_drop(native_->stream) < 0) return error("read");
  }
}

}  // namespace vemora
