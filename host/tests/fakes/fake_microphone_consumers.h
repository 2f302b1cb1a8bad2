#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ports/microphone_sessions.h"
#include "ports/process_table.h"

namespace vemora {

// The audio system as one case scripts it; `throws` makes the scan fail as a crashed body.
class FakeMicrophoneSessions : public MicrophoneSessions {
 public:
  MicrophoneEndpointScan result;
  bool throws = false;

  MicrophoneEndpointScan scan() override {
    if (throws) throw std::runtime_error("scan crashed");
    return result;
  }
};

// A process snapshot as one case scripts it, with our own id.
class FakeScanProcessTable : public ProcessTable {
 public:
  FakeScanProcessTable(std::vector<ProcessEntry> entries, std::uint32_t own) : entries_(std::move(entries)), own_(own) {}
  std::vector<ProcessEntry> snapshot() override { return entries_; }
  std::uint32_t current_pid() override { return own_; }

 private:
  std::vector<ProcessEntry> entries_;
  std::uint32_t own_;
};

}  // namespace vemora
