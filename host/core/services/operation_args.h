#pragma once
#include <string_view>

#include "core/commands/arg_reader.h"

namespace vemora {

// The arguments of "service|operation", readable only as the bridge contract lists them.
ArgReader operation_args(std::string_view service, std::string_view op, const Json& args);

}  // namespace vemora
