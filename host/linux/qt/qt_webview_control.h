/*
 * Declares the web view port as a thin layer over ServiceHost. The host reference is the only
 * field, so the host must outlive this object, and has_webview lets a caller tell a missing window
 * from a zero size.
 */
#pragma once
#include "linux/qt/service_host.h"
#include "ports/webview_control.h"

namespace vemora {

// The web views of the program's windows on Qt WebEngine.
class QtWebviewControl : public WebviewControl {
 public:
  explicit QtWebviewControl(ServiceHost& host) : host_(host) {}
  std::vector<std::string> labels() override;
  bool has_webview(const std::string& label) override { return host_.window(label) != nullptr; }
  int width(const std::string& label) override;
  int height(const std::string& label) override;
  double scale(const std::string& label) override;
  void set_zoom(const std::string& label, double factor) override;
  void toggle_devtools(const std::string& label) override;

 private:
  ServiceHost& host_;
};

}  // namespace vemora
