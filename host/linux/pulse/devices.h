#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "linux/pulse/connection.h"

namespace vemora {

struct PulseDevice {
  std::uint32_t index = 0;
  std::string name;
  std::optional<std::string> description;  // none when the server gives none
  std::string driver;                      // the server module's file behind it
  std::optional<std::uint32_t> owner_module;
  bool is_monitor = false;     // sources: the monitor of a sink
  std::string monitor_source;  // sinks: the name of their monitor
  std::uint32_t monitor_index = 0;
  std::map<std::string, std::string> properties;  // those that hold a text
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
// Whether the server agreed to unload the module.
Outcome<bool, CaptureError> pulse_unload_module(PulseConnection& c, std::uint32_t module);

}  // namespace vemora
