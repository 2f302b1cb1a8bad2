/*
 * Declares the lookup of variables in this process's own environment.
 */
#pragma once
#include "ports/environment.h"

namespace vemora {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) override;
};

}  // namespace vemora
