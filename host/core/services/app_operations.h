/*
 * Declares the service that answers with the program's identity, and the strings it needs for
 * that.
 */
#pragma once
#include "core/services/service_operations.h"

namespace vemora {

struct AppIdentity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string framework_version;  // "Qt 6.4.2"
};

// The "app" service: what the program is.
class AppOperations : public ServiceOperations {
 public:
  // The identity is taken by value and moved in, so the service keeps its own strings.
  explicit AppOperations(AppIdentity identity) : identity_(std::move(identity)) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  AppIdentity identity_;
};

}  // namespace vemora
