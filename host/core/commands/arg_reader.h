#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/commands/command_call.h"

namespace vemora {

// A failed argument; its message is the complete reply text.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a command's arguments one key at a time, in the order the caller asks for them.
class ArgReader {
 public:
  ArgReader(std::string command, const CommandCall& call) : command_(std::move(command)), call_(call) {}

  std::string string(const char* key) const;
  std::optional<std::string> optional_string(const char* key) const;
  std::int32_t i32(const char* key) const;
  std::uint32_t u32(const char* key) const;

 private:
  const Json& required(const char* key) const;
  const Json* find(const char* key) const;
  [[noreturn]] void fail(const char* key, const std::string& reason) const;

  std::string command_;
  const CommandCall& call_;
};

// The JSON reader's description of why `value` is not of the `expected` type.
std::string describe_mismatch(const Json& value, const char* expected);

}  // namespace vemora
