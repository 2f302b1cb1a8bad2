#pragma once

namespace vemora {

// The program's own process; neither call answers the page.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

}  // namespace vemora
