#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// The shared ring as a POSIX shared-memory object that this process creates (mode 0600) and
// removes when it ends. The object stays locked while held, so a later stand-in can tell a
// live object from one left behind by a crash.
class RingObject {
 public:
  // Creates the object `name` with `capacity` slots in use and a zero header; replaces an
  // object left behind. Null with `error` set on failure.
  static std::unique_ptr<RingObject> create(const std::string& name, std::uint32_t capacity, std::string& error);
  ~RingObject();
  RingObject(const RingObject&) = delete;
  RingObject& operator=(const RingObject&) = delete;

  VmicRingView ring() const { return VmicRingView(view_); }
  // Tells the program the ring is usable.
  void mark_ready() { ring().store_header(1); }
  const std::string& name() const { return name_; }

 private:
  RingObject(std::string name, int fd, std::uint8_t* view) : name_(std::move(name)), fd_(fd), view_(view) {}
  std::string name_;
  int fd_;
  std::uint8_t* view_;
};

}  // namespace vemora
