#pragma once
#include <string>
#include <vector>

#include "core/display/monitor_list.h"

namespace vemora {

// The folder's "monitors" file: the virtual monitors that are plugged in, for the host to read.
class MonitorListFile {
 public:
  explicit MonitorListFile(std::string path) : path_(std::move(path)) {}
  // Replaces the file as a whole, so that a reader never sees half a list; a failure is logged.
  void publish(const std::vector<VirtualMonitor>& monitors) const;
  void remove() const;

 private:
  std::string path_;
};

}  // namespace vemora
