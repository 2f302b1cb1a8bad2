#pragma once
#include "ports/main_window.h"

namespace vemora {

class QtAppHost;

// The window "main" of the Qt host. Calls from other threads run on the UI thread and wait.
class QtMainWindow : public MainWindow {
 public:
  explicit QtMainWindow(QtAppHost& host) : host_(host) {}
  bool exists() override;
  std::optional<bool> is_visible() override;
  bool show() override;
  bool unminimize() override;
  bool set_focus() override;
  bool grant_permissions() override;

 private:
  QtAppHost& host_;
};

}  // namespace vemora
