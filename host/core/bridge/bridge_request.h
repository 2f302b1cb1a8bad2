#pragma once
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "base/reply.h"

namespace vemora {

// One call message of the page's bridge script.
struct BridgeRequest {
  std::optional<std::string> key;
  std::optional<std::string> origin;
  std::optional<std::string> callback_id;
  std::optional<std::string> error_id;
  std::string command;
  std::variant<Json, Bytes> payload{Json::object()};
  // The call's named extras (the page's `options.headers`), names in lower case.
  std::map<std::string, std::string> headers;
  std::string window_label = "main";
  Responder respond;
};

}  // namespace vemora
