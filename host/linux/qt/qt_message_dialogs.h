#pragma once
#include "linux/qt/service_host.h"
#include "ports/message_dialogs.h"

namespace vemora {

// Message boxes on QMessageBox, window-modal over their owner.
class QtMessageDialogs : public MessageDialogs {
 public:
  explicit QtMessageDialogs(ServiceHost& host) : host_(host) {}
  void show(const std::string& owner, const MessageDialog& dialog, std::function<void(std::size_t)> chosen) override;

 private:
  ServiceHost& host_;
};

}  // namespace vemora
