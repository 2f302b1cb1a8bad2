#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ports/main_window.h"

namespace vemora {

// The deep-link service's own event, never sent to a page. UI thread only.
class QtDeepLinkEvents : public DeepLinkEvents {
 public:
  void listen(std::function<void(const std::string& payload)> listener) override {
    listeners_.push_back(std::move(listener));
  }
  // The links a second start carried, as a JSON list.
  void deliver(const std::string& payload) {
    for (auto& listener : listeners_) listener(payload);
  }

 private:
  std::vector<std::function<void(const std::string&)>> listeners_;
};

}  // namespace vemora
