#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/vmic/vmic_ring.h"
#include "ports/shared_section.h"

namespace vemora {

// One section in heap memory, standing for the driver's ring. Set `exists`, `length`,
// `map_fails` per case; `open_handles` and `mapped_views` show what the code still holds.
class FakeSharedSections : public SharedSections {
 public:
  explicit FakeSharedSections(std::size_t length = VMIC_RING_BYTES) : length(length), memory_((length + 7) / 8 + 1) {}

  bool exists = true;
  std::string open_error = "Error { code: HRESULT(0x80070002), message: \"not found\" }";
  std::size_t length;
  bool size_known = true;
  bool map_fails = false;
  std::optional<std::string> foreign;  // what foreign_access() answers
  bool faults = false;                  // every guarded access faults before it starts
  bool abandoned_by_driver = false;     // what abandoned() answers for every handle
  std::set<SectionHandle> abandoned_handles;  // and for these alone (a driver since replaced)
  std::string last_name;
  std::set<SectionHandle> open_handles;
  std::multiset<std::uint8_t*> mapped_views;

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(memory_.data()); }
  VmicRingView ring() { return VmicRingView(bytes()); }

  // A driver that has set the ring up.
  void set_up(std::uint32_t capacity = VMIC_RING_SLOTS, std::uint64_t read_pos = 0, std::uint64_t write_pos = 0) {
    ring().store_header(1);
    ring().store_capacity(capacity);
    ring().store_read_pos(read_pos);
    ring().store_write_pos(write_pos);
  }

  SectionOpenResult open(std::string_view name) override {
    last_name = std::string(name);
    if (!exists) return {k_invalid_section, open_error};
    SectionHandle h = next_handle_++;
    open_handles.insert(h);
    return {h, {}};
  }
  std::optional<std::uint64_t> size(SectionHandle) override {
    if (!size_known) return std::nullopt;
    return length;
  }
  std::uint8_t* map(SectionHandle handle, std::size_t want) override {
    if (map_fails || want > length || !open_handles.count(handle)) return nullptr;
    mapped_views.insert(bytes());
    return bytes();
  }
  void unmap(std::uint8_t* view, std::size_t) override {
    if (auto it = mapped_views.find(view); it != mapped_views.end()) mapped_views.erase(it);
  }
  void close(SectionHandle handle) override { open_handles.erase(handle); }
  std::optional<std::string> foreign_access(SectionHandle) override { return foreign; }
  bool abandoned(SectionHandle handle) override { return abandoned_by_driver || abandoned_handles.count(handle); }
  bool guarded(const std::function<void()>& touch) override {
    if (faults) return false;
    touch();
    return true;
  }

 private:
  std::vector<std::uint64_t> memory_;
  SectionHandle next_handle_ = 3;
};

}  // namespace vemora
