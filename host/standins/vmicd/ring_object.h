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
  std::optional<std::string> mark_ready();
  // Puts the ring back as this stand-in set it up when another process of the user changed it:
  // its header, capacity or positions written over, the object cut short or opened to others,
  // or its name removed (and perhaps given to another object). Each repair is logged. Costs one
  // fstat when nothing is wrong. What cannot be put right, else nothing.
  std::optional<std::string> keep_own();
  const std::string& name() const { return name_; }

 private:
  RingObject(std::string name, std::uint32_t capacity, int fd, std::uint8_t* view)
      : name_(std::move(name)), capacity_(capacity), fd_(fd), view_(view) {}
  VmicRingView ring() const { return VmicRingView(view_); }
  std::optional<std::string> make_again();

  std::string name_;
  std::uint32_t capacity_;
  std::uint32_t header_ = 0;  // what this stand-in last wrote there
  int fd_;
  std::uint8_t* view_;
};

}  // namespace vemora
