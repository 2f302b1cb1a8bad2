#pragma once
#include <string>

#include "base/outcome.h"

namespace vemora {

// The current user's Downloads folder.
class DownloadsFolder {
 public:
  virtual ~DownloadsFolder() = default;
  virtual Outcome<std::string> path() = 0;
};

}  // namespace vemora
