#pragma once
#include <memory>
#include <string>

#include "ports/update_transfer.h"

namespace vemora {

// A package file in `folder` without a name: made private (0600) and unlinked at once, so that
// no other process opens it and a killed download leaves nothing behind. Its space is the
// folder's disk, not memory.
Outcome<std::unique_ptr<PackageFile>> unnamed_package_file(const std::string& folder);

}  // namespace vemora
