#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// A handle on an opened section; 0 and -1 never name one.
using SectionHandle = std::intptr_t;
inline constexpr SectionHandle k_invalid_section = -1;

inline bool is_valid_section(SectionHandle handle) { return handle != 0 && handle != -1; }

struct SectionOpenResult {
  SectionHandle handle = k_invalid_section;
  std::string error;  // the system error, rendered, when `handle` is not valid
};

// Named shared-memory sections that another program (the audio driver) creates.
class SharedSections {
 public:
  virtual ~SharedSections() = default;
  // Opens the existing section for reading and writing; the handle is not inherited by children.
  virtual SectionOpenResult open(std::string_view name) = 0;
  // The section's length in bytes, when the system tells it.
  virtual std::optional<std::uint64_t> size(SectionHandle handle) = 0;
  // Maps `length` bytes from offset 0 for writing; nullptr when no view can be had.
  virtual std::uint8_t* map(SectionHandle handle, std::size_t length) = 0;
  virtual void unmap(std::uint8_t* view, std::size_t length) = 0;
  virtual void close(SectionHandle handle) = 0;
  // Why another user could control the section (it is not ours, or others may write to it);
  // nothing when it belongs to this user alone.
  virtual std::optional<std::string> foreign_access(SectionHandle handle) = 0;
  // Runs `touch`, which reads or writes mapped views. False when a view's section shrank under
  // it and an access faulted: `touch` then stopped at that access, so it must hold nothing that
  // needs cleaning up while it touches the view.
  virtual bool guarded(const std::function<void()>& touch) = 0;
  // Whether the driver has let the section go: removed it, so that its name no longer leads to
  // it, or stopped serving it. A section that cannot tell counts as served.
  virtual bool abandoned(SectionHandle handle) = 0;
};

}  // namespace vemora
