/*
 * Reads environment variables, keeping an unset one (nullopt) apart from one set to empty.
 */
#include "linux/process_environment.h"

#include <cstdlib>

namespace vemora {

std::optional<std::string> ProcessEnvironment::get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace vemora
