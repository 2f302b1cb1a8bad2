/*
 * Answers registry key lookups from a list the test fills, matching the whole path exactly, case
 * included.
 */
#pragma once
#include <string>
#include <vector>

#include "windows/machine_registry.h"

namespace vemora {

class FakeRegistry : public MachineRegistry {
 public:
  std::vector<std::string> keys;
  bool key_exists(const std::string& path) override {
    for (const auto& k : keys)
      if (k == path) return true;
    return false;
  }
};

}  // namespace vemora
