#include "core/vmic/virtual_mic_commands.h"

#include <cstdint>

#include "core/text/base64.h"
#include "core/vmic/vmic_ring_write.h"

namespace vemora {

namespace {

Reply poisoned() { return Reply::error(k_poisoned_lock_text); }

// The driver then finds nothing pending, and the next write starts where it reads.
std::optional<std::string> resync_writer(const VmicRingMapping& mapping) {
  return mapping.access([](VmicRingView ring) { ring.store_write_pos(ring.read_pos()); });
}

// The driver's ring, when a running driver serves it. One left by a driver that ended before it
// could remove it is as good as none: nothing reads what would be written into it.
std::variant<VmicRingMapping, std::string> open_served_ring(SharedSections& sections) {
  auto opened = map_vmic_ring(sections);
  if (auto* mapping = std::get_if<VmicRingMapping>(&opened); mapping && sections.abandoned(mapping->handle()))
    return vmic_ring_missing_text("the section is left over from a driver that ended; none serves it");
  return opened;
}

}  // namespace

// The driver's ring as it is now, when the driver has come back with one: the writer starts
// where the new reader reads. Left lost otherwise.
void VirtualMicCommands::find_lost_ring(VirtualMicState& state) {
  auto opened = open_served_ring(sections_);
  auto* mapping = std::get_if<VmicRingMapping>(&opened);
  if (!mapping || resync_writer(*mapping)) return;
  state.ring.emplace(std::move(*mapping));
  state.ring_lost = false;
}

Reply VirtualMicCommands::start(VirtualMicState& state) {
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  state.ring_lost = false;
  // A held ring that the driver has since shrunk or let go is let go here too and opened
  // afresh, which tells what is wrong; until a start succeeds the virtual microphone is idle.
  if (state.ring && (sections_.abandoned(state.ring->handle()) || resync_writer(*state.ring))) {
    state.running.store(false);
    state.ring.reset();
  }
  if (!state.ring) {
    auto opened = open_served_ring(sections_);
    if (auto* error = std::get_if<std::string>(&opened)) return Reply::error(std::move(*error));
    state.ring.emplace(std::move(std::get<VmicRingMapping>(opened)));
    if (auto failed = resync_writer(*state.ring)) {
      state.ring.reset();
      return Reply::error(std::move(*failed));
    }
  }
  state.running.store(true);
  return Reply::null();
}

Reply VirtualMicCommands::stop(VirtualMicState& state) {
  state.running.store(false);
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  state.ring_lost = false;
  if (state.ring) {
    resync_writer(*state.ring);  // a shrunk section is let go all the same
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
  // Samples stored in a ring its driver has let go reach nobody: such a write fails as one
  // without a ring, until the driver's ring is back.
  if (state.ring && sections_.abandoned(state.ring->handle())) {
    state.ring.reset();
    state.ring_lost = true;
  }
  if (!state.ring && state.ring_lost) find_lost_ring(state);
  if (!state.ring) return Reply::error("ring not initialized");
  std::optional<std::string> refused;
  if (auto failed = state.ring->access([&](VmicRingView ring) { refused = write_vmic_samples(ring, state.decoded); }))
    return Reply::error(std::move(*failed));
  if (refused) return Reply::error(std::move(*refused));
  return Reply::null();
}

Reply VirtualMicCommands::consumer_pos() {
  auto opened = map_vmic_ring(sections_);
  auto* mapping = std::get_if<VmicRingMapping>(&opened);
  if (!mapping) return Reply::json(-1);
  std::uint64_t read_pos = 0;
  if (mapping->access([&](VmicRingView ring) { read_pos = ring.read_pos(); })) return Reply::json(-1);
  return Reply::json(static_cast<std::int64_t>(read_pos));
}

Reply release_virtual_mic(VirtualMicState& state) {
  state.running.store(false);
  auto guard = state.ring_lock.lock();
  if (!guard) return poisoned();
  state.ring_lost = false;
  state.ring.reset();
  return Reply::null();
}

}  // namespace vemora
