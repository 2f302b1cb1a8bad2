#pragma once
#include <string_view>

#include "base/reply.h"
#include "core/vmic/virtual_mic_state.h"
#include "ports/shared_section.h"

namespace vemora {

// The commands that feed the virtual microphone's ring. All run on the UI thread.
class VirtualMicCommands {
 public:
  explicit VirtualMicCommands(SharedSections& sections) : sections_(sections) {}

  Reply start(VirtualMicState& state);
  Reply stop(VirtualMicState& state);
  Reply write(std::string_view samples_b64, VirtualMicState& state);
  // The driver's read position, or -1 when its ring cannot be had; uses a view of its own.
  Reply consumer_pos();

 private:
  void find_lost_ring(VirtualMicState& state);

  SharedSections& sections_;
};

// For the driver's removal: stops feeding and lets go of the mapping, leaving the ring's
// positions alone. The poisoned-lock text when the lock is broken (`running` is cleared anyway).
Reply release_virtual_mic(VirtualMicState& state);

}  // namespace vemora
