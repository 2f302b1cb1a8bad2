#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_call.h"

namespace vemora {

// A failed argument; its message is the complete reply text.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a command's arguments one key at a time, in the order the caller asks for them. Every
// failure is an ArgumentError whose text names the argument and the command.
class ArgReader {
 public:
  ArgReader(std::string command, const CommandCall& call);
  // The arguments of a host service operation, which are always JSON.
  ArgReader(std::string command, const Json& args);

  std::string string(const char* key) const;
  std::optional<std::string> optional_string(const char* key) const;
  std::int32_t i32(const char* key) const;
  std::optional<std::int32_t> optional_i32(const char* key) const;
  std::uint32_t u32(const char* key) const;
  bool boolean(const char* key) const;
  double f64(const char* key) const;
  // A number the page may have computed (a pixel position, say), rounded to the nearest
  // integer, which must lie within i32.
  std::int32_t rounded_i32(const char* key) const;
  // A string that must be one of `choices`.
  std::string choice(const char* key, std::initializer_list<std::string_view> choices) const;
  std::vector<std::string> strings(const char* key) const;
  std::optional<std::vector<std::string>> optional_strings(const char* key) const;
  // The map under `key`, read field by field; its failures name "key.field".
  ArgReader object(const char* key) const;
  std::optional<ArgReader> optional_object(const char* key) const;
  // The value under `key` whatever its type, or JSON null when absent.
  Json any(const char* key) const;

  // Refuses the argument `key` (read, but of a value the command cannot take) for `reason`.
  [[noreturn]] void fail(const char* key, const std::string& reason) const;

 private:
  const Json& required(const char* key) const;
  const Json* find(const char* key) const;

  std::string command_;
  const Json* args_;  // null for a bytes payload
  std::string prefix_;  // "value." inside the map under `value`
};

// The JSON reader's description of why `value` is not of the `expected` type.
std::string describe_mismatch(const Json& value, const char* expected);

}  // namespace vemora
