/*
 * Interface for looking up a variable by name, which may be absent.
 */
#pragma once
#include <optional>
#include <string>

namespace vemora {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(const std::string& name) = 0;
};

}  // namespace vemora
