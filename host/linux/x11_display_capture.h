#pragma once
#include <string>

#include "ports/display_capture.h"

namespace vemora {

// The display stand-in's monitors as capture outputs: each is the X server of its connector,
// reached with the cookie of the connector's authority file. A monitor's picture is read through
// the X shared-memory extension (a plain GetImage where the server has none), and new content is
// awaited with the DAMAGE extension. When the monitor's server goes away (a mode change brings it
// back on another display), the next duplication finds the connector's new server.
class X11CaptureOutputs : public CaptureOutputs {
 public:
  // `dir`: the stand-in's folder (its monitor list and authority files).
  explicit X11CaptureOutputs(std::string dir) : dir_(std::move(dir)) {}
  std::unique_ptr<CaptureOutput> find(const std::string& device_name) override;

 private:
  std::string dir_;
};

}  // namespace vemora
