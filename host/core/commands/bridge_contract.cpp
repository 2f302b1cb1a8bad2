/*
 * Parses the embedded JSON table into commands, operations by service and object types. Small
 * helpers check the shape of each row and name the offending entry when they throw. The argument
 * lists keep the table's order because the ordered JSON type is read into vectors, while
 * operations and types land in maps sorted by name.
 */
#include "core/commands/bridge_contract.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/bridge_contract.json.h"

namespace vemora {

namespace {

// Ordered: the host reads a command's arguments in the order the table lists them.
using Table = nlohmann::ordered_json;

// The reference points into the parsed table, so it is valid only while that table lives.
const Table& member(const Table& row, const char* key, const std::string& where) {
  auto it = row.find(key);
  if (it == row.end()) throw std::invalid_argument(where + " has no " + key);
  return *it;
}

ContractArgs args_of(const Table& args, const std::string& where) {
  if (!args.is_object()) throw std::invalid_argument("the arguments of " + where + " are not a map");
  ContractArgs out;
  for (const auto& [key, type] : args.items()) {
    if (!type.is_string()) throw std::invalid_argument("the type of " + where + " " + key + " is not a name");
    out.push_back({key, type.get<std::string>()});
  }
  return out;
}

CommandContract command_of(const Table& row) {
  if (!row.is_object()) throw std::invalid_argument("a command of the bridge contract is not a map");
  CommandContract c;
  c.name = member(row, "name", "a command").get<std::string>();
  const std::string runs = member(row, "runs", c.name).get<std::string>();
  if (runs != "ui" && runs != "worker") throw std::invalid_argument(c.name + " runs neither on ui nor on worker");
  c.runs = runs == "ui" ? CommandRuns::Ui : CommandRuns::Async;
  // Both flags may be left out and are then false; a value that is not a boolean makes the JSON
  // library throw.
  c.takes_caller = row.value("caller", false);
  c.takes_bytes = row.value("bytes", false);
  if (auto it = row.find("headers"); it != row.end()) c.headers = it->get<std::vector<std::string>>();
  c.args = args_of(member(row, "args", c.name), c.name);
  return c;
}

}  // namespace

const ContractArgs* BridgeContract::operation(std::string_view service, std::string_view op) const {
  auto s = operations.find(service);
  if (s == operations.end()) return nullptr;
  auto o = s->second.find(op);
  return o == s->second.end() ? nullptr : &o->second;
}

BridgeContract parse_bridge_contract(std::string_view json) {
  try {
    const auto table = Table::parse(json);
    BridgeContract contract;
    for (const auto& row : member(table, "commands", "the bridge contract")) contract.commands.push_back(command_of(row));
    for (const auto& [service, rows] : member(table, "operations", "the bridge contract").items()) {
      auto& ops = contract.operations[service];
      for (const auto& row : rows) {
        std::string name = member(row, "name", "an operation of " + service).get<std::string>();
        ContractArgs args = args_of(member(row, "args", service + "|" + name), service + "|" + name);
        // Marks the arguments named under "unread". With args a and b and unread ["b"], only b is
        // marked; a name that matches no argument has no effect.
        for (const auto& key : row.value("unread", std::vector<std::string>{}))
          for (auto& arg : args) arg.unread = arg.unread || arg.key == key;
        // A name listed twice within one service keeps the later row.
        ops[name] = std::move(args);
      }
    }
    for (const auto& [name, fields] : member(table, "types", "the bridge contract").items())
      contract.types[name] = args_of(fields, "type " + name);
    return contract;
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument(std::string("the bridge contract is malformed: ") + e.what());
  }
}

const BridgeContract& bridge_contract() {
  // Parsed on the first call and shared from then on; the language makes this initialisation
  // thread-safe. If parsing throws, the next call tries again.
  static const BridgeContract contract = parse_bridge_contract(k_bridge_contract_json);
  return contract;
}

}  // namespace vemora
