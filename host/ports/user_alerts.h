#pragma once
#include <string>

namespace vemora {

// Tells the user of a failure that nothing else would show them, in a message of the host's own.
// Returns at once: the message stays until the user closes it.
class UserAlerts {
 public:
  virtual ~UserAlerts() = default;
  virtual void error(const std::string& title, const std::string& text) = 0;
};

}  // namespace vemora
