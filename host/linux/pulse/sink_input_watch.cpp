/*
 * Turns the server's sink input events and look-up answers into calls of the owner's handlers.
 * start() subscribes and lists what exists; afterwards look_up() and look_up_sink() send requests
 * without waiting, and their answers come in whenever the connection's loop runs. The callbacks
 * get the watch itself as userdata, so they must be cut off before it is destroyed, which stop()
 * does from the destructor.
 */
#include "linux/pulse/sink_input_watch.h"

#include <algorithm>
#include <vector>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include "linux/pulse/info.h"
#include "linux/pulse/native.h"
#include "linux/pulse/operation.h"

namespace vemora {

struct PulseSinkInputWatch::Native {
  // Look-ups in flight. Removing one that is still running cancels it, and its handler is then not
  // called.
  std::vector<PulseOperation> pending;

  static void on_event(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
    auto& handlers = static_cast<PulseSinkInputWatch*>(self)->handlers_;
    // `type` packs the kind of object and the kind of event into one value, so each is masked out
    // before it is compared.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
    // New and changed inputs both go to `changed`; only a removal is told apart.
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE)
      handlers.removed(index);
    else
      handlers.changed(index);
  }

  static void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    // A non-zero eol carries no record: it ends a list or reports a failure. An input that has
    // gone before its look-up is answered therefore produces no call of `found`.
    if (eol != 0 || !info) return;
    static_cast<PulseSinkInputWatch*>(self)->handlers_.found(
        PulseSinkInput{info->index, info->sink, process_id_text(info->proplist)});
  }

  static void on_sink(pa_context*, const pa_sink_info* info, int eol, void* self) {
    if (eol != 0 || !info) return;
    static_cast<PulseSinkInputWatch*>(self)->handlers_.found_sink(info->index, info->monitor_source);
  }

  void track(pa_operation* op) {
    if (op) pending.emplace_back(op);
  }
};

PulseSinkInputWatch::PulseSinkInputWatch(std::shared_ptr<PulseConnection> connection, Handlers handlers)
    : connection_(std::move(connection)), handlers_(std::move(handlers)), native_(std::make_unique<Native>()) {}

PulseSinkInputWatch::~PulseSinkInputWatch() { stop(); }

std::optional<CaptureError> PulseSinkInputWatch::start() {
  pa_context* c = context_of(*connection_);
  // The order closes a gap: with the callback and subscription in place before the list is asked
  // for, an input that starts in between is still reported. It may show up both as an event and in
  // the list, so handlers must accept the same index twice.
  pa_context_set_subscribe_callback(c, Native::on_event, this);
  auto subscribed = PulseOperation(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
  if (auto e = complete(*connection_, std::move(subscribed), "subscribe to sink inputs")) return e;
  // Every input that plays now; those that start later arrive as events.
  auto listed = PulseOperation(pa_context_get_sink_input_info_list(c, Native::on_sink_input, this));
  // `found` is called from inside this wait, before start() returns.
  return complete(*connection_, std::move(listed), "list sink inputs");
}

void PulseSinkInputWatch::look_up(std::uint32_t sink_input) {
  native_->track(pa_context_get_sink_input_info(context_of(*connection_), sink_input, Native::on_sink_input, this));
}

void PulseSinkInputWatch::look_up_sink(std::uint32_t sink) {
  native_->track(pa_context_get_sink_info_by_index(context_of(*connection_), sink, Native::on_sink, this));
}

// Answered look-ups otherwise stay in `pending` until stop().
void PulseSinkInputWatch::release_answered() {
  auto& pending = native_->pending;
  pending.erase(std::remove_if(pending.begin(), pending.end(), [](const PulseOperation& op) { return !op.running(); }),
                pending.end());
}

void PulseSinkInputWatch::stop() {
  // A context holds one subscribe callback, so this clears whichever is set on the connection; a
  // connection serves one watch at a time.
  pa_context_set_subscribe_callback(context_of(*connection_), nullptr, nullptr);
  native_->pending.clear();
}

}  // namespace vemora
