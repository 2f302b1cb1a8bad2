#pragma once
#include <memory>
#include <string>

#include "base/app_config_records.h"

namespace vemora {

class AllowedCommandSet;
class EmbeddedAssetTable;

// The start-up record: configuration, allowed-operation set, default icon, embedded assets.
struct GeneratedContext {
  AppConfig config;
  std::shared_ptr<const AllowedCommandSet> acl;
  WindowIcon default_icon;
  std::shared_ptr<const EmbeddedAssetTable> assets;
};

}  // namespace vemora
