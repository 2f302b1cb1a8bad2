#pragma once
#include "core/services/service_operations.h"
#include "ports/message_dialogs.h"

namespace vemora {

// The "dialog" service: a message box whose answer is the label of the chosen button.
class DialogOperations : public ServiceOperations {
 public:
  // `default_title` is the title of a box the page gives none.
  DialogOperations(MessageDialogs& dialogs, std::string default_title)
      : dialogs_(dialogs), default_title_(std::move(default_title)) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

 private:
  MessageDialogs& dialogs_;
  std::string default_title_;
};

}  // namespace vemora
