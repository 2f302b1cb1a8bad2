/*
 * Prepares a ring for use and reports where one differs from the expected set-up. Both functions
 * judge positions by the same bound, so positions that set-up keeps are not reported as faults.
 */
#include "core/vmic/vmic_ring_setup.h"

namespace vemora {

namespace {

bool reachable(std::uint64_t position) { return position <= k_vmic_max_position; }

}  // namespace

void set_up_vmic_ring(VmicRingView ring, std::uint32_t capacity, std::uint32_t header) {
  ring.store_capacity(capacity);
  // One unreachable position resets both, since the writer works from the distance between them.
  if (!reachable(ring.read_pos()) || !reachable(ring.write_pos())) {
    ring.store_read_pos(0);
    ring.store_write_pos(0);
  }
  // Last: a program takes the ring as usable once the header says so.
  ring.store_header(header);
}

std::optional<std::string> vmic_ring_setup_fault(VmicRingView ring, std::uint32_t capacity, std::uint32_t header) {
  std::string fault;
  // Puts ", " before each part but the first.
  auto add = [&](const std::string& part) { fault += (fault.empty() ? "" : ", ") + part; };
  if (ring.header() != header) add("header " + std::to_string(ring.header()));
  if (ring.capacity() != capacity) add("capacity " + std::to_string(ring.capacity()));
  if (!reachable(ring.read_pos())) add("read position " + std::to_string(ring.read_pos()));
  if (!reachable(ring.write_pos())) add("write position " + std::to_string(ring.write_pos()));
  if (fault.empty()) return std::nullopt;
  return fault;
}

}  // namespace vemora
