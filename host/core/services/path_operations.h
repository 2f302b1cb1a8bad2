#pragma once
#include "core/services/service_operations.h"
#include "ports/standard_paths.h"

namespace vemora {

// The "path" service: the user's folders, and paths joined, resolved and taken apart.
class PathOperations : public ServiceOperations {
 public:
  explicit PathOperations(StandardPaths& paths) : paths_(paths) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  StandardPaths& paths_;
};

}  // namespace vemora
