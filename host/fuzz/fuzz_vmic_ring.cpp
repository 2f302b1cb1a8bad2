// The ring header as the driver side leaves it: the first bytes of the input are the 40-byte
// header (header word, capacity, write and read positions), the section's length is picked from
// the input, and the rest is a block of samples handed to the write path.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "core/text/base64.h"
#include "core/vmic/virtual_mic_commands.h"
#include "core/vmic/vmic_ring_mapping.h"
#include "core/vmic/vmic_ring_write.h"
#include "tests/fakes/fake_shared_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  if (size < vmic_offsets::samples + 1) return 0;
  // A short section is what a hostile or broken driver may leave; most runs get a full one.
  std::size_t length = data[0] < 16 ? std::size_t{data[0]} * 4096 : VMIC_RING_BYTES;
  static FakeSharedSections* full = new FakeSharedSections();
  FakeSharedSections short_section(length == VMIC_RING_BYTES ? 8 : length);
  FakeSharedSections& sections = length == VMIC_RING_BYTES ? *full : short_section;
  std::memcpy(sections.bytes(), data + 1, std::min(vmic_offsets::samples, sections.length));
  std::span<const std::uint8_t> samples(data + 1 + vmic_offsets::samples, size - 1 - vmic_offsets::samples);

  {
    auto mapped = map_vmic_ring(sections);
    if (auto* mapping = std::get_if<VmicRingMapping>(&mapped))
      (void)write_vmic_samples(mapping->ring(), samples.first(samples.size() / 4 * 4));
  }

  VirtualMicCommands commands(sections);
  VirtualMicState state;
  (void)commands.start(state);
  (void)commands.write(base64_encode(samples), state);
  (void)commands.consumer_pos();
  (void)commands.stop(state);
  if (!sections.open_handles.empty() || !sections.mapped_views.empty()) std::abort();
  return 0;
}
