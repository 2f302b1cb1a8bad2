#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/command_call.h"

namespace vemora {

// One input line of the headless runner: `command` or `command {json}`. The JSON object may
// instead carry raw bytes and headers: {"$bytes": "<base64>", "$headers": {"stream-id": "a"}}.
struct ParsedCommandLine {
  std::string command;
  std::variant<Json, Bytes> payload{Json::object()};
  std::map<std::string, std::string> headers;
};

// Answers the parsed line, or an error text in `error`. A blank line gives nothing and no error.
std::optional<ParsedCommandLine> parse_command_line(std::string_view line, std::string& error);

// One output line: a reply, with the 1-based number of the input call it answers (replies come
// in completion order), or an event.
std::string format_reply_line(std::uint64_t call_id, const Reply& reply);
std::string format_event_line(std::string_view name, const Json& payload);

}  // namespace vemora
