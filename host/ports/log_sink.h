#pragma once
#include <string_view>

namespace vemora {

// Diagnostic lines for standard error, one line per call, without the line break.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void line(std::string_view text) = 0;
};

}  // namespace vemora
