#include "core/commands/arg_reader.h"

#include <limits>

namespace vemora {

namespace {

std::string unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// The integer, or nothing with the reason in `reason`.
template <typename Int>
std::optional<Int> read_integer(const Json& value, const char* expected, std::string& reason) {
  if (!value.is_number_integer() && !value.is_number_unsigned()) {
    reason = describe_mismatch(value, expected);
    return std::nullopt;
  }
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(v);
  } else {
    auto v = value.get<std::int64_t>();
    if (v >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
        v <= static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
      return static_cast<Int>(v);
  }
  reason = "invalid value: " + unexpected(value) + ", expected " + expected;
  return std::nullopt;
}

}  // namespace

std::string describe_mismatch(const Json& value, const char* expected) {
  return "invalid type: " + unexpected(value) + ", expected " + expected;
}

const Json* ArgReader::find(const char* key) const {
  const Json& args = std::get<Json>(call_.payload);
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

void ArgReader::fail(const char* key, const std::string& reason) const {
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

const Json& ArgReader::required(const char* key) const {
  if (call_.has_bytes_payload())
    fail(key, "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
  const Json* value = find(key);
  if (!value) fail(key, "command " + command_ + " missing required key " + key);
  return *value;
}

std::string ArgReader::string(const char* key) const {
  const Json& value = required(key);
  if (!value.is_string()) fail(key, describe_mismatch(value, "a string"));
  return value.get<std::string>();
}

std::optional<std::string> ArgReader::optional_string(const char* key) const {
  if (call_.has_bytes_payload()) required(key);  // reports the bytes payload
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail(key, describe_mismatch(*value, "a string"));
  return value->get<std::string>();
}

std::int32_t ArgReader::i32(const char* key) const {
  std::string reason;
  if (auto v = read_integer<std::int32_t>(required(key), "i32", reason)) return *v;
  fail(key, reason);
}

std::uint32_t ArgReader::u32(const char* key) const {
  std::string reason;
  if (auto v = read_integer<std::uint32_t>(required(key), "u32", reason)) return *v;
  fail(key, reason);
}

}  // namespace vemora
