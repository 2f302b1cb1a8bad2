#include "linux/pulse_device_directory.h"

#include "linux/pulse/devices.h"

namespace vemora {

Outcome<EndpointListing> PulseDeviceDirectory::list() {
  auto connection = PulseConnection::connect("Vemora device list", nullptr);
  if (!connection) return Outcome<EndpointListing>::failure(connection.error().text);
  PulseConnection& c = *connection.value();
  EndpointListing listing;
  // As with the system's enumerator, a part that cannot be read is left out, not an error.
  if (auto names = pulse_server_names(c); names && !names.value().default_source.empty())
    listing.default_capture_id = names.value().default_source;
  if (auto sources = pulse_sources(c))
    for (const auto& s : sources.value())
      if (!s.is_monitor) listing.captures.push_back({s.name, s.description.value_or("")});
  if (auto sinks = pulse_sinks(c))
    for (const auto& s : sinks.value()) listing.renders.push_back({s.name, s.description.value_or("")});
  return listing;
}

}  // namespace vemora
