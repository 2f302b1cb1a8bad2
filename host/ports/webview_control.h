#pragma once
#include <string>
#include <vector>

namespace vemora {

// The web views of the program's windows; each window holds one, under the window's label.
class WebviewControl {
 public:
  virtual ~WebviewControl() = default;
  virtual std::vector<std::string> labels() = 0;
  virtual bool has_webview(const std::string& label) = 0;
  // Logical pixels, and physical pixels per logical one.
  virtual int width(const std::string& label) = 0;
  virtual int height(const std::string& label) = 0;
  virtual double scale(const std::string& label) = 0;
  virtual void set_zoom(const std::string& label, double factor) = 0;
  virtual void toggle_devtools(const std::string& label) = 0;
};

}  // namespace vemora
