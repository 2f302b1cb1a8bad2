#include "linux/pulse_source_outputs.h"

#include <map>

#include "core/consumers/process_fields.h"
#include "linux/pulse/recording_scan.h"

namespace vemora {

namespace {

std::optional<std::uint32_t> process_id(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_process_id(*text);
}

}  // namespace

MicrophoneEndpointScan PulseMicrophoneSessions::scan() {
  auto found = pulse_scan_recordings("Vemora microphone scan");
  if (!found) return {found.error(), {}};
  const auto& server = found.value();

  // Process ids by client: native PipeWire recorders (pw-record, browsers) name their process
  // only on their client, not on the stream that pipewire-pulse shows as a source output.
  std::map<std::uint32_t, std::uint32_t> client_pids;
  for (const auto& client : server.clients)
    if (auto pid = process_id(client.process_id)) client_pids[client.index] = *pid;

  MicrophoneEndpointScan result;
  for (const auto& source : server.sources) {
    if (source.is_monitor) continue;  // an output's loopback, not a microphone
    std::vector<std::optional<MicrophoneSession>> sessions;
    for (const auto& out : server.recorders) {
      if (out.source != source.index) continue;
      auto pid = process_id(out.process_id);
      if (!pid)
        if (auto it = client_pids.find(out.client); it != client_pids.end()) pid = it->second;
      sessions.push_back(
          MicrophoneSession{out.corked ? MicrophoneSessionState::Inactive : MicrophoneSessionState::Active, pid});
    }
    result.endpoints.push_back(MicrophoneEndpoint{source.name, source.description, std::move(sessions)});
  }
  return result;
}

}  // namespace vemora
