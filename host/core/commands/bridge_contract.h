#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

enum class CommandRuns { Ui, Async };

// One argument the page may send: its key and its type as the contract spells it ("string",
// "string?" for an optional one, "i32", "u32", "pixels", "size" ...).
struct ContractArg {
  std::string key;
  std::string type;
  bool unread = false;  // the page sends it for its own sake; the host ignores it
};
using ContractArgs = std::vector<ContractArg>;

struct CommandContract {
  std::string name;
  CommandRuns runs = CommandRuns::Ui;
  bool takes_caller = false;  // the body also gets the calling window
  bool takes_bytes = false;   // the body gets the raw payload and the headers below
  std::vector<std::string> headers;
  ContractArgs args;
};

// The page's contract with the host, bridge_contract.json: the application commands in table
// order, the host-service operations by service, and the object types their arguments name.
struct BridgeContract {
  std::vector<CommandContract> commands;
  std::map<std::string, std::map<std::string, ContractArgs, std::less<>>, std::less<>> operations;
  std::map<std::string, ContractArgs, std::less<>> types;

  // The arguments of "service|operation", or null when the contract has no such operation.
  const ContractArgs* operation(std::string_view service, std::string_view op) const;
};

// Throws std::invalid_argument on a table of another shape.
BridgeContract parse_bridge_contract(std::string_view json);

// The table embedded into the host.
const BridgeContract& bridge_contract();

}  // namespace vemora
