#pragma once
#include <mutex>

#include "ports/log_sink.h"

namespace vemora {

// Whole lines to standard error, never interleaved between threads.
class StderrLog : public LogSink {
 public:
  void line(std::string_view text) override;

 private:
  std::mutex mutex_;
};

}  // namespace vemora
