#pragma once
#include <map>
#include <optional>
#include <string>

#include <pulse/introspect.h>

#include "linux/pulse/devices.h"

namespace vemora {

// For the wrapper's own files: libpulse's records as the wrapper's values.
PulseDevice pulse_device(const pa_source_info& i);
PulseDevice pulse_device(const pa_sink_info& i);
std::map<std::string, std::string> text_properties(const pa_proplist* props);
// "application.process.id" as the client wrote it.
std::optional<std::string> process_id_text(const pa_proplist* props);

}  // namespace vemora
