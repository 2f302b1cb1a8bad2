/*
 * Checks a page's request and passes it to the store together with the responder, through which
 * the store answers. The checks run in order: a known operation, a text key, a key on the fixed
 * list, and for write a text value. A request that fails one of them does not reach the store.
 */
#include "core/services/protected_store_operations.h"

#include <algorithm>
#include <array>

namespace vemora {

namespace {

constexpr std::array<std::string_view, 4> k_entries = {
    "cookie_accessToken", "cookie_accessToken_exp", "cookie_refreshToken", "cookie_refreshToken_exp"};

}  // namespace

bool ProtectedStoreOperations::is_entry_name(std::string_view key) {
  return std::find(k_entries.begin(), k_entries.end(), key) != k_entries.end();
}

bool ProtectedStoreOperations::call(std::string_view op, const Json& args, const std::string&,
                                    const Responder& respond) {
  // Tested before the key, so that an unknown operation returns false with nothing answered.
  if (op != "read" && op != "write" && op != "remove") return false;
  auto key_it = args.find("key");
  if (key_it == args.end() || !key_it->is_string()) {
    respond(Reply::error(std::string(op) + " expects a text key"));
    // True means answered, even by an error; false would make the router reply a second time.
    return true;
  }
  std::string key = key_it->get<std::string>();
  if (!is_entry_name(key)) {
    respond(Reply::error("protected store has no entry " + key));
    return true;
  }
  if (op == "read") {
    store_.read(key, respond);
  } else if (op == "write") {
    auto value_it = args.find("value");
    if (value_it == args.end() || !value_it->is_string()) {
      respond(Reply::error("write expects a text value"));
      return true;
    }
    store_.write(key, value_it->get<std::string>(), respond);
  } else {
    store_.remove(key, respond);
  }
  return true;
}

}  // namespace vemora
