#pragma once
#include <string>

#include "base/reply.h"

namespace vemora {

// Secrets in the user's keyring, answered in call order: read gives the text or null,
// write and remove give null; a failure is the reply's error.
class ProtectedStore {
 public:
  virtual ~ProtectedStore() = default;
  virtual void read(const std::string& key, Responder respond) = 0;
  virtual void write(const std::string& key, const std::string& value, Responder respond) = 0;
  virtual void remove(const std::string& key, Responder respond) = 0;
};

}  // namespace vemora
