/*
 * Reads typed values out of a command's JSON arguments and turns each mismatch into an
 * ArgumentError with a uniform text. A public read first checks the key and type against the
 * contract, if one was given, then looks the value up and converts it. Contract breaches are
 * std::logic_error instead, as they are the host's own mistake and not the page's. The reader
 * points into the caller's JSON and contract tables, so these must outlive it and the readers it
 * makes for nested objects.
 */
#include "core/commands/arg_reader.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vemora {

namespace {

// Scalars are shown with their value, while arrays and maps are only named, which keeps the error
// text short.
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
  // The JSON library keeps non-negative parsed integers as unsigned, so each kind is compared
  // within its own signedness. Read as i32, 3000000000 exceeds 2147483647 and fails; read as u32,
  // -1 lies below 0 and fails.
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

// The reader keeps a pointer into the call's payload, not a copy. A bytes payload leaves it null,
// which the reads below test for.
ArgReader::ArgReader(std::string command, const CommandCall& call)
    : command_(std::move(command)), args_(call.has_bytes_payload() ? nullptr : &std::get<Json>(call.payload)) {}

ArgReader::ArgReader(std::string command, const Json& args) : command_(std::move(command)), args_(&args) {}

ArgReader::ArgReader(std::string command, const Json& args, const ContractArgs& declared,
                     const std::map<std::string, ContractArgs, std::less<>>& types)
    : command_(std::move(command)), args_(&args), declared_(&declared), types_(&types) {}

void ArgReader::expect(const char* key, std::string_view type) const {
  if (!declared_) return;
  for (const auto& arg : *declared_) {
    if (arg.key != key) continue;
    // The spelling must match exactly, so a key listed as "string?" cannot be read as "string".
    if (arg.type == type) return;
    throw std::logic_error(command_ + " reads `" + prefix_ + key + "` as " + std::string(type) +
                           ", the bridge contract lists " + arg.type);
  }
  throw std::logic_error(command_ + " reads `" + prefix_ + key + "`, which the bridge contract does not list");
}

const ContractArgs* ArgReader::expect_object(const char* key, bool optional) const {
  if (!declared_) return nullptr;
  for (const auto& arg : *declared_) {
    if (arg.key != key) continue;
    std::string_view type = arg.type;
    if (optional && type.ends_with('?')) type.remove_suffix(1);
    auto fields = types_->find(type);
    // The length comparison proves that a "?" was really stripped for an optional read. Listed as
    // "size?", the name shrinks to 4 characters and 4 + 1 equals 5; listed as "size", 4 + 1
    // differs from 4, and the read falls through to the throw below.
    if (fields != types_->end() && type.size() + (optional ? 1 : 0) == arg.type.size()) return &fields->second;
  }
  expect(key, optional ? "an optional object" : "an object");  // throws: listed otherwise or not at all
  return nullptr;
}

// Arguments that are not a map give null as well, so a required key is then reported as missing.
const Json* ArgReader::find(const char* key) const {
  if (!args_ || !args_->is_object()) return nullptr;
  auto it = args_->find(key);
  return it == args_->end() ? nullptr : &*it;
}

void ArgReader::fail(const char* key, const std::string& reason) const {
  throw ArgumentError("invalid args `" + prefix_ + key + "` for command `" + command_ + "`: " + reason);
}

const Json& ArgReader::required(const char* key) const {
  if (!args_)
    fail(key, "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
  const Json* value = find(key);
  if (!value) fail(key, "command " + command_ + " missing required key " + prefix_ + key);
  return *value;
}

std::string ArgReader::string(const char* key) const {
  expect(key, "string");
  // The public reads check the contract and the read_ helpers do not, so that a read listed under
  // another type name can share the conversion.
  return read_string(key);
}

std::string ArgReader::read_string(const char* key) const {
  const Json& value = required(key);
  if (!value.is_string()) fail(key, describe_mismatch(value, "a string"));
  return value.get<std::string>();
}

std::optional<std::string> ArgReader::optional_string(const char* key) const {
  expect(key, "string?");
  // Without this, a bytes payload would pass for an argument left out, since find gives null for
  // both.
  if (!args_) required(key);  // reports the bytes payload
  const Json* value = find(key);
  // An explicit JSON null means the same as a missing key.
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail(key, describe_mismatch(*value, "a string"));
  return value->get<std::string>();
}

std::int32_t ArgReader::i32(const char* key) const {
  expect(key, "i32");
  return read_i32(key);
}

std::int32_t ArgReader::read_i32(const char* key) const {
  std::string reason;
  if (auto v = read_integer<std::int32_t>(required(key), "i32", reason)) return *v;
  fail(key, reason);
}

std::optional<std::int32_t> ArgReader::optional_i32(const char* key) const {
  expect(key, "i32?");
  if (!args_) required(key);
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  return read_i32(key);
}

std::uint32_t ArgReader::u32(const char* key) const {
  expect(key, "u32");
  std::string reason;
  if (auto v = read_integer<std::uint32_t>(required(key), "u32", reason)) return *v;
  fail(key, reason);
}

bool ArgReader::boolean(const char* key) const {
  expect(key, "boolean");
  const Json& value = required(key);
  if (!value.is_boolean()) fail(key, describe_mismatch(value, "a boolean"));
  return value.get<bool>();
}

double ArgReader::f64(const char* key) const {
  expect(key, "number");
  return read_f64(key);
}

double ArgReader::read_f64(const char* key) const {
  const Json& value = required(key);
  if (!value.is_number()) fail(key, describe_mismatch(value, "f64"));
  return value.get<double>();
}

std::int32_t ArgReader::rounded_i32(const char* key) const {
  expect(key, "pixels");
  const Json& value = required(key);
  // Integers take the exact path. It calls read_i32 and not i32, because the contract lists this
  // key as "pixels" and a second check for "i32" would throw.
  if (value.is_number_integer() || value.is_number_unsigned()) return read_i32(key);
  double v = read_f64(key);
  // Halves round away from zero: 10.5 becomes 11 and -10.5 becomes -11.
  double rounded = std::round(v);
  // Checked after rounding and before the cast, which is undefined for a value out of range:
  // 2147483647.4 still passes, 2147483647.5 does not. The negated form also refuses NaN, for which
  // both comparisons are false.
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
    fail(key, "invalid value: " + unexpected(value) + ", expected i32");
  return static_cast<std::int32_t>(rounded);
}

std::string ArgReader::choice(const char* key, std::initializer_list<std::string_view> choices) const {
  expect(key, "string");
  std::string value = read_string(key);
  // Collects the choices passed over, so when none matches the list is complete for the error
  // text.
  std::string listed;
  for (auto c : choices) {
    if (c == value) return value;
    listed += (listed.empty() ? "`" : ", `") + std::string(c) + "`";
  }
  fail(key, "unknown variant `" + value + "`, expected one of " + listed);
}

std::vector<std::string> ArgReader::strings(const char* key) const {
  expect(key, "strings");
  return read_strings(key);
}

std::vector<std::string> ArgReader::read_strings(const char* key) const {
  const Json& value = required(key);
  if (!value.is_array()) fail(key, describe_mismatch(value, "a sequence"));
  std::vector<std::string> out;
  // One item of another type fails the whole argument, and the error names the key but not the
  // position.
  for (const auto& item : value) {
    if (!item.is_string()) fail(key, describe_mismatch(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::vector<std::string>> ArgReader::optional_strings(const char* key) const {
  expect(key, "strings?");
  if (!args_) required(key);
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  return read_strings(key);
}

ArgReader ArgReader::object(const char* key) const { return read_object(key, expect_object(key, false)); }

ArgReader ArgReader::read_object(const char* key, const ContractArgs* fields) const {
  const Json& value = required(key);
  if (!value.is_object()) fail(key, describe_mismatch(value, "a map"));
  ArgReader inner(command_, value);
  // Prefixes add up with depth: the map "size" inside "value" gets "value.size.", so a failing
  // field "w" is reported as "value.size.w".
  inner.prefix_ = prefix_ + key + ".";
  // The nested reader checks its fields against the object's own type, and keeps the type table
  // for maps deeper down.
  inner.declared_ = fields;
  inner.types_ = types_;
  return inner;
}

std::optional<ArgReader> ArgReader::optional_object(const char* key) const {
  const ContractArgs* fields = expect_object(key, true);
  if (!args_) required(key);
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  return read_object(key, fields);
}

// Does not fail on the page's input: an absent key, arguments that are not a map and a bytes
// payload all give null.
Json ArgReader::any(const char* key) const {
  expect(key, "any");
  const Json* value = find(key);
  return value ? *value : Json(nullptr);
}

}  // namespace vemora
