#pragma once
#include <optional>
#include <string>

#include "ports/shared_section.h"

namespace vemora {

// Sections as POSIX shared-memory objects. A Windows-style name ("Global\name") stands for the
// object "/name"; `name_override`, when set, is used for every name instead (tests run their
// own object side by side).
class PosixSharedSections : public SharedSections {
 public:
  explicit PosixSharedSections(std::optional<std::string> name_override = std::nullopt)
      : name_override_(std::move(name_override)) {}

  SectionOpenResult open(std::string_view name) override;
  std::optional<std::uint64_t> size(SectionHandle handle) override;
  std::uint8_t* map(SectionHandle handle, std::size_t length) override;
  void unmap(std::uint8_t* view, std::size_t length) override;
  void close(SectionHandle handle) override;
  // Refuses an object of another user and one that group or others may write.
  std::optional<std::string> foreign_access(SectionHandle handle) override;
  // Turns a SIGBUS raised inside `touch` on this thread into `false`.
  bool guarded(const std::function<void()>& touch) override;
  // Removed (no name links to it any more), or no stand-in holds its lock: the stand-in that
  // serves a ring keeps a write lock (F_OFD_SETLK) on its first byte while it runs.
  bool abandoned(SectionHandle handle) override;

  // The object name that stands for `name`.
  std::string object_name(std::string_view name) const;

 private:
  std::optional<std::string> name_override_;
};

// The environment variable that overrides the object name of the virtual microphone's ring,
// read by the program and by the stand-in for its driver.
inline constexpr const char* k_vmic_ring_env = "VEMORA_VMIC_RING";
inline constexpr const char* k_vmic_ring_default_object = "/vemora_vmic_ring";

// The system error `errno_value` in the form Windows errors take in our messages.
std::string render_shm_error(int errno_value);

}  // namespace vemora
