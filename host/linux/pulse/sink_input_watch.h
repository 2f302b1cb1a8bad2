#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "linux/pulse/connection.h"

namespace vemora {

struct PulseSinkInput {
  std::uint32_t index = 0;
  std::uint32_t sink = 0;
  std::optional<std::string> process_id;  // "application.process.id" as the client wrote it
};

// The server's sink inputs as they come, change and go, and the look-ups that follow them. The
// handlers run on the connection's thread inside its waits (connection.h): they may look up
// more and open streams, never wait.
class PulseSinkInputWatch {
 public:
  struct Handlers {
    std::function<void(std::uint32_t sink_input)> changed;  // new, or changed (it may have moved)
    std::function<void(std::uint32_t sink_input)> removed;
    std::function<void(const PulseSinkInput&)> found;  // an answer of start() or look_up()
    std::function<void(std::uint32_t sink, std::uint32_t monitor_source)> found_sink;  // of look_up_sink()
  };

  PulseSinkInputWatch(std::shared_ptr<PulseConnection> connection, Handlers handlers);
  ~PulseSinkInputWatch();
  PulseSinkInputWatch(const PulseSinkInputWatch&) = delete;
  PulseSinkInputWatch& operator=(const PulseSinkInputWatch&) = delete;

  // Subscribes to the events, then lists every sink input there is; waits for both.
  std::optional<CaptureError> start();
  // Each answer arrives later, in `found` or `found_sink`.
  void look_up(std::uint32_t sink_input);
  void look_up_sink(std::uint32_t sink);
  // Lets go of the look-ups that were answered.
  void release_answered();
  // No more events; the answers not yet in never arrive.
  void stop();

 private:
  struct Native;
  std::shared_ptr<PulseConnection> connection_;
  Handlers handlers_;
  std::unique_ptr<Native> native_;
};

}  // namespace vemora
