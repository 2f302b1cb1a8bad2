#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_call.h"
#include "core/commands/bridge_contract.h"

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
  // The same, read only as `declared` lists them (its object types from `types`): a read of
  // another key or type is a fault of the host, thrown as std::logic_error.
  ArgReader(std::string command, const Json& args, const ContractArgs& declared,
            const std::map<std::string, ContractArgs, std::less<>>& types);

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
  // Throws unless the contract, if there is one, lists `key` as `type`.
  void expect(const char* key, std::string_view type) const;
  // The fields the contract lists for the object under `key` (null without a contract).
  const ContractArgs* expect_object(const char* key, bool optional) const;
  std::string read_string(const char* key) const;
  std::int32_t read_i32(const char* key) const;
  double read_f64(const char* key) const;
  std::vector<std::string> read_strings(const char* key) const;
  ArgReader read_object(const char* key, const ContractArgs* fields) const;

  std::string command_;
  const Json* args_;  // null for a bytes payload
  std::string prefix_;  // "value." inside the map under `value`
  const ContractArgs* declared_ = nullptr;
  const std::map<std::string, ContractArgs, std::less<>>* types_ = nullptr;
};

// The JSON reader's description of why `value` is not of the `expected` type.
std::string describe_mismatch(const Json& value, const char* expected);

}  // namespace vemora
