#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemora {

enum class MicrophoneSessionState { Inactive, Active, Expired, Unknown };

// One program's stream on a capture endpoint. A field the system would not give is empty.
struct MicrophoneSession {
  std::optional<MicrophoneSessionState> state;
  std::optional<std::uint32_t> process_id;
};

// One active capture endpoint (a microphone), with what could be read of it.
struct MicrophoneEndpoint {
  std::optional<std::string> id;
  std::optional<std::string> friendly_name;
  // Empty when the endpoint's session list could not be had; a null entry is a session that
  // could not be read.
  std::optional<std::vector<std::optional<MicrophoneSession>>> sessions;
};

struct MicrophoneEndpointScan {
  // Set when the endpoints could not be listed at all: the audio system's description.
  std::optional<std::string> error;
  // In the system's order; a null entry is an endpoint that could not be had.
  std::vector<std::optional<MicrophoneEndpoint>> endpoints;
};

// The audio system's capture endpoints and the programs recording from them, read anew on
// every call. Callable from any thread; calls share nothing.
class MicrophoneSessions {
 public:
  virtual ~MicrophoneSessions() = default;
  virtual MicrophoneEndpointScan scan() = 0;
};

}  // namespace vemora
