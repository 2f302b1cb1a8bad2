#pragma once
#include <string>
#include <vector>

#include "ports/user_alerts.h"

namespace vemora {

// Keeps every message the user was shown, as "title: text".
class RecordingAlerts : public UserAlerts {
 public:
  void error(const std::string& title, const std::string& text) override { shown.push_back(title + ": " + text); }
  std::vector<std::string> shown;
};

}  // namespace vemora
