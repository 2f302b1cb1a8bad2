#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/vmic/vmic_ring.h"
#include "ports/shared_section.h"

namespace vemora {

// An open view of the driver's ring and the section handle behind it. Released on drop and on
// destruction; a moved-from mapping holds nothing.
class VmicRingMapping {
 public:
  VmicRingMapping(SharedSections& sections, std::uint8_t* view, SectionHandle handle)
      : sections_(&sections), view_(view), handle_(handle) {}
  VmicRingMapping(VmicRingMapping&& other) noexcept;
  VmicRingMapping& operator=(VmicRingMapping&& other) noexcept;
  VmicRingMapping(const VmicRingMapping&) = delete;
  VmicRingMapping& operator=(const VmicRingMapping&) = delete;
  ~VmicRingMapping() { drop(); }

  // Unmaps the view and closes the handle, each when held; failures are ignored.
  void drop();

  // Runs `body` on the ring unless the section no longer holds the whole ring, and contains a
  // fault if it shrinks meanwhile. Nothing on success, else the reply text.
  std::optional<std::string> access(const std::function<void(VmicRingView)>& body) const;

  VmicRingView ring() const { return VmicRingView(view_); }
  std::uint8_t* view() const { return view_; }
  SectionHandle handle() const { return handle_; }

 private:
  SharedSections* sections_;
  std::uint8_t* view_;
  SectionHandle handle_;
};

// The reply of an open that finds no ring of a running driver, `why` being the system's reason.
std::string vmic_ring_missing_text(std::string_view why);

// The open sequence: open the section, map VMIC_RING_BYTES of it, and check that the driver has
// set it up. On failure nothing stays open and the reply text is returned.
std::variant<VmicRingMapping, std::string> map_vmic_ring(SharedSections& sections);

}  // namespace vemora
