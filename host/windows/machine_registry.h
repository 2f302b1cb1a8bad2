#pragma once
#include <string>

namespace vemora {

// The machine's configuration database (HKEY_LOCAL_MACHINE).
class MachineRegistry {
 public:
  virtual ~MachineRegistry() = default;
  // The key opens for reading.
  virtual bool key_exists(const std::string& path) = 0;
};

}  // namespace vemora
