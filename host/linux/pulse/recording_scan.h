#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"
#include "linux/pulse/devices.h"

namespace vemora {

// A stream that records from a source (a source output).
struct PulseRecorder {
  std::uint32_t source = 0;
  std::uint32_t client = 0;
  bool corked = false;
  std::optional<std::string> process_id;  // "application.process.id" as the client wrote it
};

struct PulseClient {
  std::uint32_t index = 0;
  std::optional<std::string> process_id;
};

struct PulseRecordingScan {
  std::vector<PulseDevice> sources;  // monitors among them
  std::vector<PulseRecorder> recorders;
  std::vector<PulseClient> clients;
};

// The sources, what records from them and the server's clients, asked at once on a connection
// of its own within one time limit. The error reads "PulseAudio: " and libpulse's text.
Outcome<PulseRecordingScan> pulse_scan_recordings(const std::string& client_name);

}  // namespace vemora
