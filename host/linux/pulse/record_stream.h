#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/pulse/connection.h"

namespace vemora {

// A 48 kHz stereo float record stream on a PulseConnection, read one fragment at a time.
class PulseRecordStream {
 public:
  struct Options {
    std::string media_role;                        // "phone" asks for communications processing
    std::optional<std::uint32_t> only_sink_input;  // record one sink input from its sink's monitor
  };

  PulseRecordStream(std::shared_ptr<PulseConnection> connection, std::string name, Options options);
  ~PulseRecordStream();
  PulseRecordStream(const PulseRecordStream&) = delete;
  PulseRecordStream& operator=(const PulseRecordStream&) = delete;

  // Connects to `source` (a name or an index) and waits until the stream records.
  std::optional<CaptureError> open(const std::string& source);
  // Connects without waiting; `ready()` and `failed()` tell how it went.
  std::optional<CaptureError> open_async(const std::string& source);
  bool ready() const;
  bool failed() const;
  bool readable() const;
  // Appends every fragment that has arrived (a hole as silence); nothing when none is there.
  std::optional<CaptureError> take(std::vector<std::uint8_t>& out);
  // The stream's failure, for the capture loop.
  CaptureError error(const std::string& what) const { return connection_->error(what); }

 private:
  std::shared_ptr<PulseConnection> connection_;
  std::string name_;
  Options options_;
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace vemora
