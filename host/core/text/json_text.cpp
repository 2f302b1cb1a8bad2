/*
 * Writes JSON by walking objects and arrays itself and copying plain strings whole, while the
 * library's dump handles the rest. Both ways must give the same bytes, so separators carry no
 * spaces and object members keep their stored order.
 */
#include "core/text/json_text.h"

#include <algorithm>

namespace vemora {

namespace {

using Json = nlohmann::ordered_json;

std::string slow_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool needs_no_escape(const std::string& s) {
  // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
  // 0x7F), so non-ASCII text takes the slow path, where invalid UTF-8 is replaced.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

void append_string(std::string& out, const std::string& s) {
  if (!needs_no_escape(s)) {
    out += slow_text(Json(s));
    return;
  }
  out += '"';
  out += s;
  out += '"';
}

void append(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_string(out, it.key());
        out += ':';
        append(out, it.value());
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        append(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    default:
      // Numbers, booleans and null are left to the library's own formatting.
      out += slow_text(value);
  }
}

}  // namespace

std::string json_text(const Json& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace vemora
