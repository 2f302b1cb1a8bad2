/*
 * Turns PulseAudio's callback-style queries into blocking calls that return plain values. Each
 * look-up gives the library a pointer to a local result and then runs the connection's loop
 * through `complete`, so the callbacks fill that local on the calling thread before it is read.
 * Lists and look-ups by name share the same callbacks; a look-up by name is a list cut down to its
 * first entry.
 */
#include "linux/pulse_introspect.h"

#include <pulse/introspect.h>

namespace vemora {

namespace {

// The info and its strings belong to the library and last only for the callback, hence the copies;
// a null string becomes an empty one.
PulseDevice from_source(const pa_source_info* i) {
  return {i->index, i->name ? i->name : "", i->description ? i->description : "",
          i->monitor_of_sink != PA_INVALID_INDEX, "", 0};
}

PulseDevice from_sink(const pa_sink_info* i) {
  return {i->index, i->name ? i->name : "", i->description ? i->description : "", false,
          i->monitor_source_name ? i->monitor_source_name : "", i->monitor_source};
}

// Called with `eol` 0 for an entry, then once more with a null info and a non-zero `eol`: positive
// at the end of the list, negative on an error. That last call adds nothing.
void on_source(pa_context*, const pa_source_info* i, int eol, void* out) {
  if (eol == 0 && i) static_cast<std::vector<PulseDevice>*>(out)->push_back(from_source(i));
}

void on_sink(pa_context*, const pa_sink_info* i, int eol, void* out) {
  if (eol == 0 && i) static_cast<std::vector<PulseDevice>*>(out)->push_back(from_sink(i));
}

using Devices = Outcome<std::vector<PulseDevice>, CaptureError>;
using OneDevice = Outcome<std::optional<PulseDevice>, CaptureError>;

Devices collect(PulseConnection& c, pa_operation* op, std::vector<PulseDevice>& out, const char* what) {
  if (auto e = c.complete(op, what)) return Devices::failure(*e);
  return out;
}

// An empty list is a success holding no device, which callers can tell apart from a failed wait.
OneDevice first_of(Devices found) {
  if (!found) return OneDevice::failure(found.error());
  if (found.value().empty()) return std::optional<PulseDevice>();
  return std::optional<PulseDevice>(found.value().front());
}

}  // namespace

Outcome<PulseServerNames, CaptureError> pulse_server_names(PulseConnection& c) {
  PulseServerNames names;
  auto op = pa_context_get_server_info(
      c.context(),
      [](pa_context*, const pa_server_info* i, void* out) {
        auto* n = static_cast<PulseServerNames*>(out);
        // Without an info both names stay empty.
        if (!i) return;
        n->default_source = i->default_source_name ? i->default_source_name : "";
        n->default_sink = i->default_sink_name ? i->default_sink_name : "";
      },
      &names);
  if (auto e = c.complete(op, "server info")) return Outcome<PulseServerNames, CaptureError>::failure(*e);
  return names;
}

Devices pulse_sources(PulseConnection& c) {
  std::vector<PulseDevice> out;
  return collect(c, pa_context_get_source_info_list(c.context(), on_source, &out), out, "list sources");
}

Devices pulse_sinks(PulseConnection& c) {
  std::vector<PulseDevice> out;
  return collect(c, pa_context_get_sink_info_list(c.context(), on_sink, &out), out, "list sinks");
}

OneDevice pulse_source_named(PulseConnection& c, const std::string& name) {
  std::vector<PulseDevice> out;
  return first_of(collect(c, pa_context_get_source_info_by_name(c.context(), name.c_str(), on_source, &out), out,
                          "look up source"));
}

OneDevice pulse_sink_named(PulseConnection& c, const std::string& name) {
  std::vector<PulseDevice> out;
  return first_of(
      collect(c, pa_context_get_sink_info_by_name(c.context(), name.c_str(), on_sink, &out), out, "look up sink"));
}

}  // namespace vemora
