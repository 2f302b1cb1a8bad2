#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/reply.h"

namespace vemora {

class WebWindow;

// The host's open windows by label. UI thread only.
class WebWindows {
 public:
  WebWindow* find(const std::string& label) const;
  std::vector<WebWindow*> all() const;
  bool has(const std::string& label) const { return windows_.count(label) > 0; }
  void add(const std::string& label, WebWindow* window) { windows_[label] = window; }
  void remove(const std::string& label) { windows_.erase(label); }
  void clear() { windows_.clear(); }
  // An event to every page, or to the page of one window (none when it is gone).
  void broadcast(std::string_view event, const Json& payload) const;
  void send_to(const std::string& label, std::string_view event, const Json& payload) const;

 private:
  std::map<std::string, WebWindow*> windows_;
};

}  // namespace vemora
