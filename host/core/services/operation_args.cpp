/*
 * Builds the argument reader of one operation from its contract entry, with an empty declaration
 * for an operation the contract does not list.
 */
#include "core/services/operation_args.h"

namespace vemora {

ArgReader operation_args(std::string_view service, std::string_view op, const Json& args) {
  static const ContractArgs none;
  const BridgeContract& contract = bridge_contract();
  const ContractArgs* declared = contract.operation(service, op);
  return ArgReader(std::string(op), args, declared ? *declared : none, contract.types);
}

}  // namespace vemora
