#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/update/package_entries.h"
#include "ports/update_transfer.h"

namespace vemora {

// Unpacks a compressed tar (gzip, xz, zstd, bzip2) into `folder`, an existing empty folder of
// ours. Every entry passes the package rules first; the first refused entry ends the unpacking
// with its reason (the caller removes the half-filled folder). Nothing is written outside
// `folder`, through a link, or over an earlier entry; modes lose set-id bits and write access
// for others, and owners are not restored.
std::optional<std::string> unpack_package(PackageFile& package, const std::string& folder, const UnpackLimits& limits);

}  // namespace vemora
