#pragma once
#include "core/services/service_operations.h"
#include "ports/protected_store.h"

namespace vemora {

// The "protected-store" service: the page's token pair, read {key} → text or null,
// write {key, value}, remove {key}. Only the entries of the token pair may be named.
class ProtectedStoreOperations : public ServiceOperations {
 public:
  explicit ProtectedStoreOperations(ProtectedStore& store) : store_(store) {}
  bool call(std::string_view op, const Json& args, const std::string& caller, const Responder& respond) override;

  static bool is_entry_name(std::string_view key);

 private:
  ProtectedStore& store_;
};

}  // namespace vemora
