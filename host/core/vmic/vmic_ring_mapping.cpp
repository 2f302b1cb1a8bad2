/*
 * Opens the shared ring and owns the view and handle behind it. map_vmic_ring checks foreign
 * access and size before it maps, then hands both resources to a VmicRingMapping and reads the
 * header through access. Each call of access checks the size again and runs its body guarded,
 * because the section can shrink after it was mapped. The SharedSections object must outlive the
 * mapping, which releases through it.
 */
#include "core/vmic/vmic_ring_mapping.h"

#include <utility>

#include "core/text/placeholders.h"

namespace vemora {

// The source is emptied because its destructor also calls drop, which would otherwise release the
// same view and handle a second time.
VmicRingMapping::VmicRingMapping(VmicRingMapping&& other) noexcept
    : sections_(other.sections_),
      view_(std::exchange(other.view_, nullptr)),
      handle_(std::exchange(other.handle_, k_invalid_section)) {}

VmicRingMapping& VmicRingMapping::operator=(VmicRingMapping&& other) noexcept {
  if (this != &other) {
    // Releases what this object held before taking over the other's; on self-assignment that would
    // destroy the very view to be kept, hence the check above.
    drop();
    sections_ = other.sections_;
    view_ = std::exchange(other.view_, nullptr);
    handle_ = std::exchange(other.handle_, k_invalid_section);
  }
  return *this;
}

void VmicRingMapping::drop() {
  if (view_) {
    sections_->unmap(view_, VMIC_RING_BYTES);
    view_ = nullptr;
  }
  if (is_valid_section(handle_)) {
    sections_->close(handle_);
    handle_ = k_invalid_section;
  }
}

// Only a known size that is too small stops the body beforehand; when no size is available, the
// guarded run alone covers a short section. If that run fails, the body may have done part of its
// work.
std::optional<std::string> VmicRingMapping::access(const std::function<void(VmicRingView)>& body) const {
  // Touching pages past the section's end would kill the process (SIGBUS on Linux).
  if (auto size = sections_->size(handle_); size && *size < VMIC_RING_BYTES)
    return fill("shared ring section shrank to {0} bytes, {1} needed",
                {std::to_string(*size), std::to_string(VMIC_RING_BYTES)});
  if (!sections_->guarded([&] { body(ring()); })) return std::string("shared ring section shrank while it was in use");
  return std::nullopt;
}

std::string vmic_ring_missing_text(std::string_view why) {
  return fill(
      "OpenFileMappingW(Global\\vemora_vmic_ring) failed: {0} (VemoraAudio driver isn't loaded -- run Install "
      "Driver, then let Windows finish loading the kernel module)",
      {std::string(why)});
}

std::variant<VmicRingMapping, std::string> map_vmic_ring(SharedSections& sections) {
  auto opened = sections.open(k_vmic_section_name);
  if (!is_valid_section(opened.handle))
    return vmic_ring_missing_text(opened.error);
  // Another user's section could listen to, or feed, what we write for this user.
  if (auto why = sections.foreign_access(opened.handle)) {
    sections.close(opened.handle);
    return "shared ring refused: " + *why;
  }
  // A view longer than the section would fault on first touch, so a short one is refused here.
  if (auto size = sections.size(opened.handle); size && *size < VMIC_RING_BYTES) {
    sections.close(opened.handle);
    return fill("shared ring section is too small: {0} bytes, {1} needed",
                {std::to_string(*size), std::to_string(VMIC_RING_BYTES)});
  }
  std::uint8_t* view = sections.map(opened.handle, VMIC_RING_BYTES);
  if (!view) {
    sections.close(opened.handle);
    return std::string("MapViewOfFile failed");
  }
  // From here the mapping owns view and handle, so the error returns below release both through
  // its destructor.
  VmicRingMapping mapping(sections, view, opened.handle);
  std::uint32_t header = 0;
  if (auto failed = mapping.access([&](VmicRingView ring) { header = ring.header(); })) return std::move(*failed);
  if (header == 0)
    return std::string(
        "shared ring header is zero -- VemoraShmStart failed in the driver. Check the kernel debug log (DPF output) "
        "for VemoraShm: ZwCreateSection / MmMapViewInSystemSpace errors.");
  return mapping;
}

}  // namespace vemora
