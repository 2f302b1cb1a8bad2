#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/command_call.h"
#include "core/commands/arg_reader.h"
#include "core/commands/bridge_contract.h"
#include "core/commands/command_bodies.h"

namespace vemora {

// How a command's arguments, read as its contract row lists them, reach its body member.
using CommandInvoke = std::function<Reply(const ArgReader&, const CommandCall&, const CommandBodies&)>;
using CommandBinding = std::function<CommandInvoke(const CommandContract&)>;

Reply not_available(std::string_view command);

namespace binding {

using ArgValue = std::variant<std::string, OptString, std::int32_t, std::uint32_t>;

template <typename T>
constexpr std::string_view type_name() {
  if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, OptString>) return "string?";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else static_assert(sizeof(T) == 0, "a command argument of a type the contract has no name for");
}

ArgValue read(const ArgReader& args, const ContractArg& arg);
// Throws std::logic_error unless the row's arguments (after the caller's window, when it takes
// it) have the body's parameter types.
void check(const CommandContract& row, const std::vector<std::string_view>& parameters);

template <typename... P, std::size_t... I>
Reply apply(const std::function<Reply(P...)>& body, const std::string& name, const std::vector<ArgValue>& values,
            std::index_sequence<I...>) {
  if (!body) return not_available(name);
  return body(std::get<std::decay_t<P>>(values[I])...);
}

}  // namespace binding

// A body whose parameters are the row's arguments, read in order.
template <typename... P>
CommandBinding bind_arguments(std::function<Reply(P...)> CommandBodies::*member) {
  return [member](const CommandContract& row) -> CommandInvoke {
    binding::check(row, {binding::type_name<std::decay_t<P>>()...});
    return [member, row](const ArgReader& args, const CommandCall& call, const CommandBodies& bodies) {
      std::vector<binding::ArgValue> values;
      if (row.takes_caller) values.emplace_back(call.window_label);
      for (const auto& arg : row.args) values.push_back(binding::read(args, arg));
      return binding::apply(bodies.*member, row.name, values, std::index_sequence_for<P...>{});
    };
  };
}

// The body of a command that takes raw bytes: the payload and its one header.
CommandBinding bind_bytes(
    std::function<Reply(const std::variant<Json, Bytes>&, const OptString&)> CommandBodies::*member);

}  // namespace vemora
