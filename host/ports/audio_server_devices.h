#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

struct AudioServerDevice {
  std::string kind;  // "source" or "sink"
  std::string name;
  std::string description;
  std::string driver;       // the server module behind it
  std::uint32_t module = 0; // its owner module, when it has one
  bool has_module = false;
  // What our driver stand-in marks its source with: the ring it plays and its process id.
  std::string stand_in_ring;
  std::optional<std::uint32_t> stand_in_pid;
};

// The audio server's own view of its devices.
class AudioServerDevices {
 public:
  virtual ~AudioServerDevices() = default;
  // Every source and sink; the error text when the server cannot be asked.
  virtual Outcome<std::vector<AudioServerDevice>> list() = 0;
  // Unloads the module behind a device; the error text on failure.
  virtual std::optional<std::string> remove(const AudioServerDevice& device) = 0;
};

}  // namespace vemora
