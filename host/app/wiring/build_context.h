#pragma once
#include "ports/generated_context.h"

namespace vemora {

// The start-up record: configuration, allowed-operation set, default icon and the embedded assets.
GeneratedContext build_context();

}  // namespace vemora
