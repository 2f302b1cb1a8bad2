#pragma once
#include "base/state_store.h"

namespace vemora {

// Registers the four managed states, idle, in their order.
void manage_program_states(StateStore& states);

}  // namespace vemora
