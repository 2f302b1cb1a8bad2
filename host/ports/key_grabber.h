#pragma once
#include <optional>
#include <string>

#include "base/accelerator.h"

namespace vemora {

// Takes key combinations system-wide, whichever window has the focus.
class KeyGrabber {
 public:
  virtual ~KeyGrabber() = default;
  // Nothing on success; otherwise why the combination could not be taken.
  virtual std::optional<std::string> grab(const Accelerator& accelerator) = 0;
  virtual void ungrab(const Accelerator& accelerator) = 0;
};

}  // namespace vemora
