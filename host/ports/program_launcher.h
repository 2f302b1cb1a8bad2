#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vemora {

// Starts programs of the user, without a window and without a shell: every argument is passed
// as it is.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // Runs to its end with standard input closed; its standard output, or nothing when it could
  // not be started.
  virtual std::optional<std::string> run_captured(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Starts it without waiting; the system's error text when it could not be started.
  virtual std::optional<std::string> start_detached(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

}  // namespace vemora
