#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/runtime/poisonable_mutex.h"
#include "ports/new_files.h"

namespace vemora {

// One stream of the wav_dump commands: its open file and the data bytes written so far.
struct WavDumpStream {
  std::unique_ptr<WritableFile> file;
  std::uint64_t count = 0;
};

// The open command streams by stream id. The lock is held for a whole command.
struct WavDumpState {
  static constexpr const char* type_name = "WavDumpState";
  PoisonableMutex lock;
  std::map<std::string, WavDumpStream> streams;
};

}  // namespace vemora
