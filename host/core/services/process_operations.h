#pragma once
#include "core/services/service_operations.h"
#include "ports/process_control.h"

namespace vemora {

// The "process" service: the program ends or starts again, without an answer.
class ProcessOperations : public ServiceOperations {
 public:
  explicit ProcessOperations(ProcessControl& process) : process_(process) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  ProcessControl& process_;
};

}  // namespace vemora
