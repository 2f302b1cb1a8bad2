#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/vmic/vmic_ring.h"

namespace vemora {

// The shared ring as a POSIX shared-memory object that this process holds (mode 0600) and
// removes when it ends. The object stays locked while held, so that a later stand-in, and the
// program, can tell a live object from one left behind by a crash.
class RingObject {
 public:
  // Opens and locks the object `name`, creating it or taking over one left behind, with
  // `capacity` slots in use and a zero header. Null with `error` set when another stand-in
  // holds it or it cannot be had.
  static std::unique_ptr<RingObject> create(const std::string& name, std::uint32_t capacity, std::string& error);
  ~RingObject();
  RingObject(const RingObject&) = delete;
  RingObject& operator=(const RingObject&) = delete;

  // Runs `body` on the ring unless the object no longer holds all of it; contains the fault of
  // one that shrinks meanwhile. Nothing on success, else what is wrong.
  std::optional<std::string> access(const std::function<void(VmicRingView)>& body);
  // Tells the program the ring is usable.
  std::optional<std::string> mark_ready() {
    return access([](VmicRingView ring) { ring.store_header(1); });
  }
  const std::string& name() const { return name_; }

 private:
  RingObject(std::string name, int fd, std::uint8_t* view) : name_(std::move(name)), fd_(fd), view_(view) {}
  VmicRingView ring() const { return VmicRingView(view_); }

  std::string name_;
  int fd_;
  std::uint8_t* view_;
};

}  // namespace vemora
