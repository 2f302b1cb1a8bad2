#include "linux/pulse_server_devices.h"

#include <pulse/introspect.h>

#include "core/consumers/process_fields.h"
#include "linux/pulse_connection.h"

namespace vemora {

namespace {

template <typename Info>
AudioServerDevice device(const char* kind, const Info* i) {
  AudioServerDevice d{kind,
                      i->name ? i->name : "",
                      i->description ? i->description : "",
                      i->driver ? i->driver : "",
                      i->owner_module,
                      i->owner_module != PA_INVALID_INDEX};
  if (const char* ring = pa_proplist_gets(i->proplist, "vemora.ring")) d.stand_in_ring = ring;
  if (const char* pid = pa_proplist_gets(i->proplist, "vemora.pid")) d.stand_in_pid = parse_process_id(pid);
  return d;
}

void on_source(pa_context*, const pa_source_info* i, int eol, void* out) {
  if (eol == 0 && i) static_cast<std::vector<AudioServerDevice>*>(out)->push_back(device("source", i));
}

void on_sink(pa_context*, const pa_sink_info* i, int eol, void* out) {
  if (eol == 0 && i) static_cast<std::vector<AudioServerDevice>*>(out)->push_back(device("sink", i));
}

}  // namespace

Outcome<std::vector<AudioServerDevice>> PulseServerDevices::list() {
  using Listing = Outcome<std::vector<AudioServerDevice>>;
  auto c = PulseConnection::connect("vemora-driver-probe", nullptr);
  if (!c) return Listing::failure(c.error().text);
  std::vector<AudioServerDevice> out;
  auto& conn = *c.value();
  if (auto e = conn.complete(pa_context_get_source_info_list(conn.context(), on_source, &out), "list sources"))
    return Listing::failure(e->text);
  if (auto e = conn.complete(pa_context_get_sink_info_list(conn.context(), on_sink, &out), "list sinks"))
    return Listing::failure(e->text);
  return out;
}

std::optional<std::string> PulseServerDevices::remove(const AudioServerDevice& device) {
  if (!device.has_module) return device.name + " has no module of its own";
  auto c = PulseConnection::connect("vemora-driver-probe", nullptr);
  if (!c) return c.error().text;
  int success = 0;
  auto& conn = *c.value();
  auto op = pa_context_unload_module(
      conn.context(), device.module, [](pa_context*, int ok, void* out) { *static_cast<int*>(out) = ok; }, &success);
  if (auto e = conn.complete(op, "unload module")) return e->text;
  if (!success) return "the server refused to unload module " + std::to_string(device.module);
  return std::nullopt;
}

}  // namespace vemora
