/*
 * Takes a one-time picture of the server's sources, recording streams and clients. It opens its
 * own connection, sends three list requests together and runs the loop until their callbacks have
 * filled one ScanData. A single deadline covers connecting and listing, so a connect that takes 2
 * of the 5 seconds leaves 3 for the lists. The result is whole or an error: one failed list fails
 * the scan.
 */
#include "linux/pulse/recording_scan.h"

#include <pulse/error.h>
#include <pulse/introspect.h>

#include "linux/pulse/info.h"
#include "linux/pulse/native.h"
#include "linux/pulse/operation.h"

namespace vemora {

namespace {

using Clock = std::chrono::steady_clock;
using Scan = Outcome<PulseRecordingScan>;
constexpr auto k_scan_timeout = std::chrono::seconds(5);

// Shared by the three callbacks through their userdata pointer; `pending` counts the requests
// still unanswered.
struct ScanData {
  PulseRecordingScan scan;
  int pending = 0;
  bool failed = false;
};

// True for an entry of a list; its end (or failure) counts the request as answered.
bool is_entry(ScanData& data, int eol) {
  if (eol < 0) data.failed = true;
  if (eol == 0) return true;
  // Reached once per request, for the end of a list (eol > 0) and for a failure (eol < 0) alike,
  // so three answered requests bring `pending` from 3 to 0.
  --data.pending;
  return false;
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* data = static_cast<ScanData*>(userdata);
  if (is_entry(*data, eol)) data->scan.sources.push_back(pulse_device(*info));
}

void on_source_output(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
  auto* data = static_cast<ScanData*>(userdata);
  if (is_entry(*data, eol))
    data->scan.recorders.push_back({info->source, info->client, info->corked != 0, process_id_text(info->proplist)});
}

void on_client(pa_context*, const pa_client_info* info, int eol, void* userdata) {
  auto* data = static_cast<ScanData*>(userdata);
  if (is_entry(*data, eol)) data->scan.clients.push_back({info->index, process_id_text(info->proplist)});
}

// Code 0 means "no error" to libpulse and would give a misleading text, so it is replaced by
// PA_ERR_UNKNOWN.
Scan failure(int code) {
  return Scan::failure(std::string("PulseAudio: ") + pa_strerror(code ? code : PA_ERR_UNKNOWN));
}

Scan failure(const PulseConnection& c, bool timed_out) {
  return failure(timed_out ? PA_ERR_TIMEOUT : pa_context_errno(context_of(c)));
}

// Zero or negative once the deadline has passed.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

Scan pulse_scan_recordings(const std::string& client_name) {
  const auto deadline = Clock::now() + k_scan_timeout;
  auto start = start_pulse(client_name);
  if (start.failed == PulseStart::Failed::loop || start.failed == PulseStart::Failed::context)
    return failure(PA_ERR_INTERNAL);
  if (start.failed == PulseStart::Failed::connect) return failure(start.error);
  PulseConnection c(std::move(start.native), nullptr);
  pa_context* ctx = context_of(c);

  const bool ready = !c.wait_until(
      [ctx] {
        auto state = pa_context_get_state(ctx);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
      },
      left_until(deadline), "PulseAudio");
  // A context that failed also ends the wait, so its state is looked at again. An unfinished wait
  // reports a timeout, a failed context its own error code.
  if (!ready || pa_context_get_state(ctx) != PA_CONTEXT_READY) return failure(c, !ready);

  // Declared before `ops` and so destroyed after them: on an early return, requests still running
  // are cancelled while the data their callbacks write to exists.
  ScanData data;
  PulseOperation ops[3] = {PulseOperation(pa_context_get_source_info_list(ctx, on_source, &data)),
                           PulseOperation(pa_context_get_source_output_info_list(ctx, on_source_output, &data)),
                           PulseOperation(pa_context_get_client_info_list(ctx, on_client, &data))};
  bool requested = true;
  // The callbacks run only when the loop is turned in the wait below, so counting after the
  // requests were made misses no answer.
  for (const auto& op : ops) {
    if (op)
      ++data.pending;
    else
      requested = false;
  }
  // A connection that fails answers nothing more: the scan has then run out of time.
  const bool answered = requested &&
                        !c.wait_until([&] { return data.pending == 0 || c.failed(); }, left_until(deadline),
                                      "PulseAudio") &&
                        data.pending == 0;
  // The timeout text is for requests that were all made but not all answered. A request that could
  // not be made, or a list that failed, reports the context's error code instead.
  if (!answered || data.failed) return failure(c, !answered && requested);
  return std::move(data.scan);
}

}  // namespace vemora
