#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

// Runs a program with administrator rights, hidden, and waits for it to end. The outcome is its
// exit code whatever its value, or the text of why it could not run.
class ElevatedRunner {
 public:
  virtual ~ElevatedRunner() = default;
  virtual Outcome<std::uint32_t> run_elevated(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

}  // namespace vemora
