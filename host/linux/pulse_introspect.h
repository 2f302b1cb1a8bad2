#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linux/pulse_connection.h"

namespace vemora {

struct PulseDevice {
  std::uint32_t index = 0;
  std::string name;
  std::string description;
  bool is_monitor = false;       // sources: the monitor of a sink
  std::string monitor_source;    // sinks: the name of their monitor
  std::uint32_t monitor_index = 0;
};

struct PulseServerNames {
  std::string default_source;
  std::string default_sink;
};

// Blocking look-ups on a connection (bounded like its waits).
Outcome<PulseServerNames, CaptureError> pulse_server_names(PulseConnection& c);
Outcome<std::vector<PulseDevice>, CaptureError> pulse_sources(PulseConnection& c);
Outcome<std::vector<PulseDevice>, CaptureError> pulse_sinks(PulseConnection& c);
// Nothing when there is no such device.
Outcome<std::optional<PulseDevice>, CaptureError> pulse_source_named(PulseConnection& c, const std::string& name);
Outcome<std::optional<PulseDevice>, CaptureError> pulse_sink_named(PulseConnection& c, const std::string& name);

}  // namespace vemora
