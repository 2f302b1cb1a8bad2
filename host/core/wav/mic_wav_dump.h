#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ports/log_sink.h"
#include "ports/new_files.h"

namespace vemora {

// A debug dump of one capture attempt's microphone samples ("original" or "processed").
class MicWavDump {
 public:
  // Creates "vemora-cap-{unix_seconds}-{kind}.wav" in `folder` and logs the outcome; nothing
  // when the file cannot be made.
  static std::optional<MicWavDump> create(NewFiles& files, LogSink& log, const std::string& folder,
                                          const std::string& kind, std::uint32_t sample_rate,
                                          std::int64_t unix_seconds);

  std::optional<std::string> write(std::span<const float> samples);
  std::uint64_t data_bytes() const { return count_; }

 private:
  explicit MicWavDump(std::unique_ptr<WritableFile> file) : file_(std::move(file)) {}
  std::unique_ptr<WritableFile> file_;
  std::uint64_t count_ = 0;
};

}  // namespace vemora
