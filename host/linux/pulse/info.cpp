/*
 * Copies libpulse's source and sink records and property lists into plain values. The copies
 * matter because libpulse's records are valid only while the callback that receives them runs.
 */
#include "linux/pulse/info.h"

namespace vemora {

namespace {

std::string text(const char* s) { return s ? s : ""; }

std::optional<std::string> maybe_text(const char* s) {
  if (!s) return std::nullopt;
  return std::string(s);
}

// PA_INVALID_INDEX is libpulse's mark for "no module", so it becomes an empty optional and is
// never taken for a real index.
std::optional<std::uint32_t> module_index(std::uint32_t owner) {
  if (owner == PA_INVALID_INDEX) return std::nullopt;
  return owner;
}

// What sources and sinks have alike.
template <typename Info>
PulseDevice device_of(const Info& i) {
  PulseDevice d;
  d.index = i.index;
  d.name = text(i.name);
  d.description = maybe_text(i.description);
  d.driver = text(i.driver);
  d.owner_module = module_index(i.owner_module);
  d.properties = text_properties(i.proplist);
  return d;
}

}  // namespace

PulseDevice pulse_device(const pa_source_info& i) {
  auto d = device_of(i);
  // An ordinary source has PA_INVALID_INDEX here; a monitor has the index of its sink.
  d.is_monitor = i.monitor_of_sink != PA_INVALID_INDEX;
  return d;
}

PulseDevice pulse_device(const pa_sink_info& i) {
  auto d = device_of(i);
  d.monitor_source = text(i.monitor_source_name);
  d.monitor_index = i.monitor_source;
  return d;
}

// Values that are not valid text make pa_proplist_gets return null and are left out; a null list
// gives an empty map.
std::map<std::string, std::string> text_properties(const pa_proplist* props) {
  std::map<std::string, std::string> out;
  if (!props) return out;
  void* state = nullptr;
  while (const char* key = pa_proplist_iterate(props, &state))
    if (const char* value = pa_proplist_gets(props, key)) out[key] = value;
  return out;
}

std::optional<std::string> process_id_text(const pa_proplist* props) {
  return maybe_text(props ? pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID) : nullptr);
}

}  // namespace vemora
