#pragma once
#include "ports/microphone_sessions.h"

namespace vemora {

// PulseAudio's sources (monitors of outputs left out) as capture endpoints and their source
// outputs as capture sessions: a stream that is not corked is active. Each scan opens its own
// connection to the server.
class PulseMicrophoneSessions : public MicrophoneSessions {
 public:
  MicrophoneEndpointScan scan() override;
};

}  // namespace vemora
