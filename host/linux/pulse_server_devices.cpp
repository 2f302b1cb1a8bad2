/*
 * Lists the audio server's sources and sinks as one set of records and unloads the module behind a
 * given one. Each call opens a connection and drops it on return, so only the module index in a
 * record links a listing to a later removal.
 */
#include "linux/pulse_server_devices.h"

#include "core/consumers/process_fields.h"
#include "linux/pulse/devices.h"

namespace vemora {

namespace {

AudioServerDevice device(const char* kind, const PulseDevice& p) {
  AudioServerDevice d;
  d.kind = kind;
  d.name = p.name;
  d.description = p.description.value_or("");
  d.driver = p.driver;
  d.module = p.owner_module.value_or(0);
  // Index 0 can be a real module, so this flag, not the number, tells whether there is one.
  d.has_module = p.owner_module.has_value();
  if (auto ring = p.properties.find("vemora.ring"); ring != p.properties.end()) d.stand_in_ring = ring->second;
  if (auto pid = p.properties.find("vemora.pid"); pid != p.properties.end())
    d.stand_in_pid = parse_process_id(pid->second);
  return d;
}

}  // namespace

Outcome<std::vector<AudioServerDevice>> PulseServerDevices::list() {
  using Listing = Outcome<std::vector<AudioServerDevice>>;
  auto c = PulseConnection::connect("vemora-driver-probe", nullptr);
  if (!c) return Listing::failure(c.error().text);
  auto& conn = *c.value();
  auto sources = pulse_sources(conn);
  // A listing is whole or an error: if either half fails, no partial list is returned.
  if (!sources) return Listing::failure(sources.error().text);
  auto sinks = pulse_sinks(conn);
  if (!sinks) return Listing::failure(sinks.error().text);
  std::vector<AudioServerDevice> out;
  for (const auto& s : sources.value()) out.push_back(device("source", s));
  for (const auto& s : sinks.value()) out.push_back(device("sink", s));
  return out;
}

// Returns nothing on success and otherwise the reason as text. A server that answers but declines
// to unload is told apart from a call that failed.
std::optional<std::string> PulseServerDevices::remove(const AudioServerDevice& device) {
  if (!device.has_module) return device.name + " has no module of its own";
  auto c = PulseConnection::connect("vemora-driver-probe", nullptr);
  if (!c) return c.error().text;
  auto unloaded = pulse_unload_module(*c.value(), device.module);
  if (!unloaded) return unloaded.error().text;
  if (!unloaded.value()) return "the server refused to unload module " + std::to_string(device.module);
  return std::nullopt;
}

}  // namespace vemora
