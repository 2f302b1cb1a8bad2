#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vemora {

// Ordered: replies and events keep the key order they were built in, up to the page.
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// The body of a reply: JSON ("application/json"), plain text ("text/plain") or raw bytes.
struct ReplyBody {
  std::variant<Json, std::string, Bytes> value;

  bool is_json() const { return std::holds_alternative<Json>(value); }
  bool is_text() const { return std::holds_alternative<std::string>(value); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(value); }
  const Json& json() const { return std::get<Json>(value); }
  const std::string& text() const { return std::get<std::string>(value); }
  const Bytes& bytes() const { return std::get<Bytes>(value); }
  const char* content_type() const {
    return is_json() ? "application/json" : is_text() ? "text/plain" : "application/octet-stream";
  }
};

// What a command answers: success with a body, or failure with a message.
struct Reply {
  bool ok = true;
  ReplyBody body{Json(nullptr)};

  static Reply json(Json value) { return Reply{true, ReplyBody{std::move(value)}}; }
  static Reply null() { return json(nullptr); }
  static Reply text(std::string value) { return Reply{true, ReplyBody{std::move(value)}}; }
  static Reply bytes(Bytes value) { return Reply{true, ReplyBody{std::move(value)}}; }
  // A failure travels as a JSON string with the message.
  static Reply error(std::string message) { return Reply{false, ReplyBody{Json(std::move(message))}}; }

  // The failure message, or empty for a success.
  std::string error_message() const {
    if (ok || !body.is_json() || !body.json().is_string()) return {};
    return body.json().get<std::string>();
  }
};

// Sends the reply of one call. It may be called from any thread, once.
using Responder = std::function<void(Reply)>;

}  // namespace vemora
