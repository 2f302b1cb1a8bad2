/*
 * Translates between text lines and command calls: an input line becomes a command name with a
 * JSON or byte payload, and each reply or event becomes one JSON line. Both a blank line and a
 * failed parse return no value, so the caller must look at `error` to tell them apart.
 */
#include "core/headless/command_line.h"

#include "core/commands/call_headers.h"
#include "core/text/base64.h"
#include "core/text/json_text.h"

namespace vemora {

std::optional<ParsedCommandLine> parse_command_line(std::string_view line, std::string& error) {
  error.clear();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) return std::nullopt;

  ParsedCommandLine parsed;
  auto space = line.find_first_of(" \t");
  parsed.command = std::string(line.substr(0, space));
  // Without arguments the payload stays at its default, an empty object.
  if (space == std::string_view::npos) return parsed;

  // The last argument turns exceptions off; bad input gives a discarded value instead.
  Json args = Json::parse(line.substr(space + 1), nullptr, false);
  if (args.is_discarded()) {
    error = "arguments of " + parsed.command + " are not valid JSON";
    return std::nullopt;
  }
  // Only an object with "$bytes" takes this path; "$headers" without it stays an ordinary member
  // of the payload.
  if (args.is_object() && args.contains("$bytes")) {
    const Json& b64 = args["$bytes"];
    auto bytes = b64.is_string() ? base64_decode(b64.get<std::string>()) : std::nullopt;
    if (!bytes) {
      error = "\"$bytes\" of " + parsed.command + " is not base64 text";
      return std::nullopt;
    }
    parsed.payload = std::move(*bytes);
    if (auto it = args.find("$headers"); it != args.end()) parsed.headers = call_headers(*it);
    return parsed;
  }
  parsed.payload = std::move(args);
  return parsed;
}

std::string format_reply_line(std::uint64_t call_id, const Reply& reply) {
  Json line;
  line["id"] = call_id;
  line["ok"] = reply.ok;
  if (!reply.ok) {
    // A line carries exactly one of "error", "bytes" and "value".
    line["error"] = reply.error_message();
  } else if (reply.body.is_bytes()) {
    line["bytes"] = base64_encode(reply.body.bytes());
  } else if (reply.body.is_text()) {
    line["value"] = reply.body.text();
  } else {
    line["value"] = reply.body.json();
  }
  return json_text(line);
}

std::string format_event_line(std::string_view name, const Json& payload) {
  // Put together in place: the payload (20 ms of audio, say) is not copied into a line object.
  return "{\"event\":" + json_text(Json(std::string(name))) + ",\"payload\":" + json_text(payload) + "}";
}

}  // namespace vemora
