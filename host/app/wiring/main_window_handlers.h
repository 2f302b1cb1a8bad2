#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vemora {

class QtAppHost;

// The set-up step and the second-instance handler of the window "main".
class MainWindowHandlers {
 public:
  explicit MainWindowHandlers(QtAppHost& host) : host_(host) {}
  std::optional<std::string> setup_app();
  void on_second_instance(const std::vector<std::string>& args, const std::string& cwd);

 private:
  QtAppHost& host_;
};

}  // namespace vemora
