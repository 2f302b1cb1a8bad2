/*
 * Keeps a copy of each logged line in order of arrival; the mutex lets threads log while a test
 * takes a snapshot.
 */
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "ports/log_sink.h"

namespace vemora {

class RecordingLog : public LogSink {
 public:
  void line(std::string_view text) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace vemora
