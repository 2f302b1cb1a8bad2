#include "core/vmic/virtual_mic_commands.h"

#include <cstdint>

#include "core/text/base64.h"
#include "core/vmic/vmic_ring_write.h"

namespace vemora {

namespace {

Reply poisoned() { return Reply::error(k_poisoned_lock_text); }

void resync_writer(VmicRingView ring) { ring.store_write_pos(ring.read_pos()); }

}  // namespace

Reply VirtualMicCommands::start(VirtualMicState& state) {
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  if (!state.ring) {
    auto opened = map_vmic_ring(sections_);
    if (auto* error = std::get_if<std::string>(&opened)) return Reply::error(std::move(*error));
    state.ring.emplace(std::move(std::get<VmicRingMapping>(opened)));
  }
  // The driver then finds nothing pending, and the next write starts where it reads.
  resync_writer(state.ring->ring());
  state.running.store(true);
  return Reply::null();
}

Reply VirtualMicCommands::stop(VirtualMicState& state) {
  state.running.store(false);
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  if (state.ring) {
    resync_writer(state.ring->ring());
    state.ring.reset();
  }
  return Reply::null();
}

Reply VirtualMicCommands::write(std::string_view samples_b64, VirtualMicState& state) {
  if (!state.running.load()) return Reply::null();
  std::string_view fault;
  if (!base64_decode_into(samples_b64, state.decoded, &fault))
    return Reply::error("base64 decode failed: " + std::string(fault));
  if (state.decoded.size() % 4 != 0) return Reply::error("sample buffer length not f32-aligned");
  if (state.decoded.empty()) return Reply::null();
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  if (!state.ring) return Reply::error("ring not initialized");
  if (auto refused = write_vmic_samples(state.ring->ring(), state.decoded)) return Reply::error(std::move(*refused));
  return Reply::null();
}

Reply VirtualMicCommands::consumer_pos() {
  auto opened = map_vmic_ring(sections_);
  auto* mapping = std::get_if<VmicRingMapping>(&opened);
  if (!mapping) return Reply::json(-1);
  return Reply::json(static_cast<std::int64_t>(mapping->ring().read_pos()));
}

Reply release_virtual_mic(VirtualMicState& state) {
  state.running.store(false);
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  state.ring.reset();
  return Reply::null();
}

}  // namespace vemora
