#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace vemora {

// A per-user program that stands in for a driver. One instance serves one `instance` value,
// which the program reads from the environment variable `instance_variable` (absent or empty
// meaning `default_instance`).
struct StandInProgram {
  std::string name;         // file name, e.g. "vemora-vmicd"
  std::string path;         // the program to run
  std::string description;  // shown by the session's start-up list
  std::string instance_variable;
  std::string instance;
  std::string default_instance;
};

// Registration of stand-ins to start with the user's session.
class SessionAutostart {
 public:
  virtual ~SessionAutostart() = default;
  virtual bool registered(const std::string& name) = 0;
  // Adds or replaces the registration; the system's error text on failure.
  virtual std::optional<std::string> register_program(const StandInProgram& program) = 0;
  // Removes it when present; the system's error text on failure.
  virtual std::optional<std::string> unregister(const std::string& name) = 0;
};

// Running stand-ins of this user.
class StandInProcesses {
 public:
  virtual ~StandInProcesses() = default;
  // The processes of this program serving its instance.
  virtual std::vector<std::uint32_t> running(const StandInProgram& program) = 0;
  // Starts it in a session of its own, its output appended to `log_path` (created new); it
  // outlives this process. The process id, or the system's error text.
  virtual Outcome<std::uint32_t> start(const StandInProgram& program, const std::string& log_path) = 0;
  // Whether the process still runs; a started child that ended is reaped.
  virtual bool alive(std::uint32_t pid) = 0;
  // Asks it to end (SIGTERM), or ends it at once when `force`.
  virtual void stop(std::uint32_t pid, bool force) = 0;
};

}  // namespace vemora
