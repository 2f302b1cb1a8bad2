#pragma once
#include <map>
#include <string>
#include <variant>

#include "base/reply.h"

namespace vemora {

// One call of an application command as it reaches the dispatcher.
struct CommandCall {
  std::string command;
  // A JSON value (normally an object) or, for commands that take them, raw bytes.
  std::variant<Json, Bytes> payload{Json::object()};
  // The call's named extras, names in lower case (`wav_dump_write` reads "stream-id").
  std::map<std::string, std::string> headers;
  // Label of the window whose page made the call.
  std::string window_label = "main";
  Responder respond;

  bool has_bytes_payload() const { return std::holds_alternative<Bytes>(payload); }
};

}  // namespace vemora
