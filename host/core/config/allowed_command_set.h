#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ports/host_services.h"

namespace vemora {

// One capability: the host operations it admits for the windows whose label matches its pattern.
struct Capability {
  std::string identifier;
  std::vector<std::string> window_patterns;  // "*" matches any run of characters
  std::set<std::string, std::less<>> operations;  // full names, "plugin:window|set_size"
};

class AllowedCommandSet : public OperationAcl {
 public:
  explicit AllowedCommandSet(std::vector<Capability> capabilities) : capabilities_(std::move(capabilities)) {}
  bool admits(std::string_view window_label, std::string_view operation) const override;
  const std::vector<Capability>& capabilities() const { return capabilities_; }

 private:
  std::vector<Capability> capabilities_;
};

// Full operation names of a {service: [operation ...]} table; throws on any other shape.
std::set<std::string, std::less<>> operations_of(std::string_view json);

// The program's set: one capability for the window "main", the operations of
// allowed_operations.json.
AllowedCommandSet make_allowed_command_set();

bool window_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace vemora
