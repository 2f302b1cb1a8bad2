#pragma once
#include <string>
#include <variant>
#include <vector>

#include "base/reply.h"
#include "ports/microphone_sessions.h"
#include "ports/process_table.h"

namespace vemora {

// One program capturing from one microphone.
struct ActiveMicrophoneConsumer {
  std::string app_id;
  std::string app_name;
  std::string device_id;
  std::string device_name;
  bool is_vemora_virtual_mic = false;

  bool operator==(const ActiveMicrophoneConsumer&) const = default;
};

Json to_json(const ActiveMicrophoneConsumer& consumer);

// Every program other than ours and the system's that captures from an active microphone:
// endpoints in the system's order, sessions in theirs, each program once per endpoint. Or the
// audio system's text when the endpoints cannot be listed.
std::variant<std::vector<ActiveMicrophoneConsumer>, std::string> list_microphone_consumers(
    MicrophoneSessions& sessions, ProcessTable& processes);

// The programs capturing from our virtual microphone, in first-seen order, each once.
std::vector<std::string> vmic_consumer_apps(const std::vector<ActiveMicrophoneConsumer>& consumers);

// The command bodies: a scan on the blocking pool, "join error: {0}" when it cannot be joined.
Reply scan_active_consumers(MicrophoneSessions& sessions, ProcessTable& processes);
Reply list_vmic_consumer_apps(MicrophoneSessions& sessions, ProcessTable& processes);

}  // namespace vemora
