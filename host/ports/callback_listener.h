#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace vemora {

// Bounds of one loopback endpoint, so that no sender can hold it up or make it grow.
struct CallbackListenerLimits {
  std::size_t max_line_bytes = 8192;                     // a longer request line is closed unanswered
  std::chrono::milliseconds connection_deadline{5000};   // for the whole connection, not per read
  std::size_t max_connections = 256;                     // beyond this the oldest one is closed
};

// The first line of one connection: bytes up to and including the first line feed, or all the
// peer sent before it closed its side.
struct ReceivedLine {
  std::uint64_t connection = 0;
  std::string bytes;
};

// A TCP listener on 127.0.0.1 that reads the first line of every connection. Connections are
// read side by side, each within its deadline. Closing it (destroying it) closes every connection.
class CallbackListener {
 public:
  virtual ~CallbackListener() = default;
  virtual std::uint16_t port() const = 0;
  // The next complete line of any connection, or nothing once `until` has passed.
  virtual std::optional<ReceivedLine> next_line(std::chrono::steady_clock::time_point until) = 0;
  // Sends all of `bytes` (a send failure ends the sending silently), then closes the connection.
  virtual void answer(std::uint64_t connection, std::string_view bytes) = 0;
  virtual void close_unanswered(std::uint64_t connection) = 0;
};

class CallbackListenerFactory {
 public:
  virtual ~CallbackListenerFactory() = default;
  // Binds 127.0.0.1 at a port the system chooses and listens; on failure the system's error text.
  virtual Outcome<std::unique_ptr<CallbackListener>> open_loopback(const CallbackListenerLimits& limits) = 0;
};

}  // namespace vemora
